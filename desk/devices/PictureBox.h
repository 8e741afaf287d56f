#pragma once

#include "desk/devices/Picture.h"

#include <QWidget>

// A picture box: shows its picture unscaled from the top-left corner
// (larger pictures show their top-left part), or stretched to the box.
class PictureBox : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool stretch READ stretch WRITE setStretch)
public:
    explicit PictureBox(QWidget *parent = nullptr);

    const Picture &picture() const { return m_picture; }
    void setPicture(const Picture &picture);
    void clear();

    bool stretch() const { return m_stretch; }
    void setStretch(bool stretch);

    // The box's drawing surface: makes the picture a bitmap of the box's
    // size when it is not one yet. Call update() after drawing on it.
    QImage &canvas();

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
};
