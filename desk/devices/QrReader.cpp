// The library gives a result's text as UTF-8 with this.
#define ZX_USE_UTF8

#include "desk/devices/QrReader.h"

#include <QThread>

#include <ZXing/ReadBarcode.h>

namespace QrCode {

namespace {

QString readFormats(const QImage &picture, ZXing::BarcodeFormats formats)
{
    if (picture.isNull())
        return QString();
    // The view only points at grey's bytes, so grey must outlive the ReadBarcode call. Its rows
    // are padded to four bytes, 641 pixels taking 644, hence the explicit row length.
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(formats));
    if (!result.isValid())
        return QString();
    return QString::fromStdString(result.text());
}

} // namespace

QString read(const QImage &picture)
{
    return readFormats(picture, ZXing::BarcodeFormat::QRCode);
}

QString readLabel(const QImage &picture)
{
    return readFormats(picture, ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::Code128);
}

} // namespace QrCode

QrWatcher::QrWatcher(FrameSource source, QObject *parent, bool labels)
    : QObject(parent)
    , m_source(std::move(source))
    , m_labels(labels)
{
    connect(&m_timer, &QTimer::timeout, this, &QrWatcher::look);
    m_timer.start(intervalMs);
}

QrWatcher::~QrWatcher()
{
    m_timer.stop();
    // The thread uses this object, so it must end first. The lambda it queued is discarded with
    // the object, which leaves the deletion to this place alone.
    if (m_reading) {
        m_reading->wait();
        delete m_reading;
    }
}

void QrWatcher::look()
{
    if (m_reading)
        return;
    const QImage frame = m_source ? m_source() : QImage();
    if (frame.isNull())
        return;
    m_reading = QThread::create([this, frame] {
        const QString text = m_labels ? QrCode::readLabel(frame) : QrCode::read(frame);
        QMetaObject::invokeMethod(
            this,
            [this, text] {
                // The queued call can arrive before the thread has quite ended, and deleting a
                // running QThread aborts the program.
                m_reading->wait();
                delete m_reading;
                m_reading = nullptr;
                if (!text.isEmpty())
                    found(text);
            },
            Qt::QueuedConnection);
    });
    m_reading->start();
}

void QrWatcher::found(const QString &text)
{
    // Only the last code is remembered, so A, B, A in quick succession is reported three times. A
    // suppressed repeat does not restart the clock: a code held in view comes again after five
    // seconds.
    if (text == m_last && m_lastAt.isValid() && m_lastAt.elapsed() < repeatMs)
        return;
    m_last = text;
    m_lastAt.start();
    emit codeRead(text);
}
