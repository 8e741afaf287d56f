/*
 * Shows one image in a widget: the picture last set, or a canvas that callers draw on, as
 * m_usesCanvas tells. The first canvas() call switches to the canvas; setPicture and clear switch
 * back and drop it. Changes of image, stretching or size end in updateOpacity, because the opaque
 * hint depends on all three.
 */
#include "desk/devices/PictureBox.h"

#include <QPainter>

PictureBox::PictureBox(QWidget *parent)
    : QWidget(parent)
{
    // The style sheet gives empty boxes their background and border.
    setAttribute(Qt::WA_StyledBackground, true);
}

void PictureBox::setPicture(const Picture &picture)
{
    m_picture = picture;
    m_usesCanvas = false;
    m_canvas = QImage();
    updateOpacity();
    update();
}

void PictureBox::updateOpacity()
{
    // A picture that covers the whole box spares repainting what lies under it.
    const QImage &image = m_usesCanvas ? m_canvas : m_picture.image();
    // A 640 by 480 picture covers a 320 by 240 box but not an 800 by 600 one, where the uncovered
    // part still needs its background.
    const bool covers = !image.isNull() && (m_stretch || (image.width() >= width() && image.height() >= height()));
    setAttribute(Qt::WA_OpaquePaintEvent, covers);
}

void PictureBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateOpacity();
}

void PictureBox::clear()
{
    setPicture(Picture());
}

void PictureBox::setStretch(bool stretch)
{
    m_stretch = stretch;
    updateOpacity();
    update();
}

QImage &PictureBox::canvas()
{
    if (!m_usesCanvas) {
        m_canvas = QImage(size(), QImage::Format_RGB888);
        m_canvas.fill(Qt::black);
        m_usesCanvas = true;
        updateOpacity();
    }
    return m_canvas;
}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QImage &image = m_usesCanvas ? m_canvas : m_picture.image();
    if (image.isNull())
        return;
    if (m_stretch)
        painter.drawImage(rect(), image);
    else
        painter.drawImage(0, 0, image);
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    emit doubleClicked();
}
