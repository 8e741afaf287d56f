/*
 * Paints either the stored Picture or a canvas that callers draw on; m_usesCanvas says which.
 * target alone works out the rectangle, for painting and for the opacity flag, so the two agree.
 * Whatever changes the image, the mode or the box's size must call updateOpacity afterwards.
 */
#include "ui/PictureBox.h"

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
    // With the flag set Qt no longer clears the background, so every pixel must be painted.
    // Unscaled, a 300x200 picture covers a 200x150 box; a 100x100 one does not and would leave
    // stale pixels around it.
    const bool covers = !image.isNull() && target(image.size()).contains(rect());
    setAttribute(Qt::WA_OpaquePaintEvent, covers);
}

void PictureBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateOpacity();
}

// Decoding finishes before setPicture starts, so an exception leaves the picture and the canvas
// untouched.
void PictureBox::showStoredPhoto(const QVariant &field)
{
    if (field.isNull())
        return;
    const QByteArray bytes = field.toByteArray();
    if (bytes.isEmpty())
        return;
    // A box that shows the picture unscaled needs only its own area decoded.
    setPicture(Picture::fromJpeg(bytes, visibleArea()));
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

void PictureBox::setFit(bool fit)
{
    m_fit = fit;
    updateOpacity();
    update();
}

QSize PictureBox::visibleArea() const
{
    // The answer holds for the present mode and size, so settle both before showStoredPhoto
    // decodes by it.
    return m_stretch || m_fit ? QSize() : size();
}

QRect PictureBox::target(QSize pictureSize) const
{
    // Stretch wins when both modes are set.
    if (m_stretch)
        return rect();
    if (!m_fit)
        return QRect(QPoint(0, 0), pictureSize);
    QSize shown = pictureSize;
    // In a 200x200 box a 400x300 picture becomes 200x150 at (0, 25), while a 100x50 one keeps its
    // size at (50, 75).
    if (shown.width() > width() || shown.height() > height())
        shown = pictureSize.scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

QImage &PictureBox::canvas(QSize size)
{
    if (!size.isValid())
        size = m_usesCanvas ? m_canvas.size() : this->size();
    // A surface of the right size is returned with its drawing intact; any other size starts again
    // in black and loses what was drawn.
    if (!m_usesCanvas || m_canvas.size() != size) {
        m_canvas = QImage(size, QImage::Format_RGB888);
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
    const QRect shown = target(image.size());
    if (shown.size() != image.size())
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(shown, image);
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    emit doubleClicked();
}
