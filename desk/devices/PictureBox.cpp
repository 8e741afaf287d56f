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
    update();
}

void PictureBox::clear()
{
    setPicture(Picture());
}

void PictureBox::setStretch(bool stretch)
{
    m_stretch = stretch;
    update();
}

QImage &PictureBox::canvas()
{
    if (!m_usesCanvas) {
        m_canvas = QImage(size(), QImage::Format_RGB888);
        m_canvas.fill(Qt::black);
        m_usesCanvas = true;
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
