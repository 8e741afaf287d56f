#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QThread;

namespace QrCode {
// The text of the first QR code in the picture; empty when there is none.
QString read(const QImage &picture);
// The text of the first QR code or Code 128 barcode in the picture, as on
// a parcel's label; empty when there is none.
QString readLabel(const QImage &picture);
} // namespace QrCode

// Looks for QR codes in the webcam's frames while it lives: a few frames a
// second, each read on a thread of its own so that the window goes on
// painting; a frame is skipped while the one before is still being read.
// The same code is reported once within five seconds.
class QrWatcher : public QObject
{
    Q_OBJECT
public:
    // The newest frame; a null picture while the camera does not run.
    using FrameSource = std::function<QImage()>;
    static constexpr int intervalMs = 250;
    static constexpr int repeatMs = 5000;

    // With labels, Code 128 barcodes are read too (QrCode::readLabel).
    explicit QrWatcher(FrameSource source, QObject *parent = nullptr, bool labels = false);
    // Waits for the frame being read.
    ~QrWatcher() override;

signals:
    void codeRead(const QString &text);

private:
    void look();
    void found(const QString &text);

    FrameSource m_source;
    bool m_labels = false;
    QTimer m_timer;
    QThread *m_reading = nullptr;
    QString m_last;
    QElapsedTimer m_lastAt;
};
