#pragma once

#include "ui/Picture.h"

#include <QVariant>
#include <QWidget>

// A picture box: shows its picture unscaled from the top-left corner
// (larger pictures show their top-left part), stretched to the box, or
// whole and centred: scaled down to fit with its proportions kept, never
// enlarged, the rest of the box in the box's background.
class PictureBox : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool stretch READ stretch WRITE setStretch)
    Q_PROPERTY(bool fit READ fit WRITE setFit)
public:
    explicit PictureBox(QWidget *parent = nullptr);

    const Picture &picture() const { return m_picture; }
    void setPicture(const Picture &picture);
    void clear();
    // Shows a stored photo (a FOTO field: null, or the bytes of one JPEG).
    // A null or empty field keeps the picture the box had; bytes that are
    // not a readable JPEG throw JpegError and keep it too.
    void showStoredPhoto(const QVariant &field);

    bool stretch() const { return m_stretch; }
    void setStretch(bool stretch);
    bool fit() const { return m_fit; }
    void setFit(bool fit);

    // How much of a picture the box can show from its top-left corner when
    // it shows pictures unscaled; an invalid size when it shows them whole.
    QSize visibleArea() const;
    // Where the box draws a picture of the given size.
    QRect target(QSize pictureSize) const;

    // The box's drawing surface: makes the picture a bitmap of the given
    // size when it is not one of that size yet; without a size, the surface
    // as it is (one of the box's size at first).
    // Call update() after drawing on it.
    QImage &canvas(QSize size = QSize());

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateOpacity();

    Picture m_picture;
    QImage m_canvas;
    bool m_usesCanvas = false;
    bool m_stretch = false;
    bool m_fit = false;
};
