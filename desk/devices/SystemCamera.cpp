/*
 * Presents Qt Multimedia's cameras through the VideoDevice and VideoBackend interfaces. The
 * backend lists the inputs and opens one by its position in that list; the device object then ties
 * camera, session and sink together in its constructor and builds its format list. Each frame the
 * sink reports is wrapped in a VideoFrame and passed to deliver. A format's id is its index in
 * m_qtFormats, which setFormat and currentFormat rely on.
 */
#include "desk/devices/SystemCamera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QCameraFormat>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrameFormat>
#include <QVideoSink>

using namespace Qt::StringLiterals;

namespace {

class SystemCameraDevice : public VideoDevice
{
public:
    explicit SystemCameraDevice(const QCameraDevice &device)
        : m_device(device)
        , m_camera(device)
    {
        // Each (size, stream format) once, in the device's order.
        for (const QCameraFormat &f : device.videoFormats()) {
            const QByteArray fourcc = SystemCameraBackend::fourccOf(int(f.pixelFormat()));
            // Formats of one size that differ only in frame rate or in RGB byte order look alike
            // here, and the first of them is kept.
            bool seen = false;
            for (const VideoFormat &known : m_formats)
                seen = seen || (known.width == f.resolution().width()
                                && known.height == f.resolution().height() && known.fourcc == fourcc);
            if (seen || f.resolution().isEmpty())
                continue;
            // The id is the index f is about to get in m_qtFormats, so both lists must grow
            // together: a skipped format may enter neither.
            m_formats.append({int(m_qtFormats.size()), f.resolution().width(), f.resolution().height(), fourcc});
            m_qtFormats.append(f);
        }
        m_session.setCamera(&m_camera);
        m_session.setVideoSink(&m_sink);
        // Frames arrive on the capture thread; the handler keeps only the newest.
        QObject::connect(&m_sink, &QVideoSink::videoFrameChanged, &m_sink,
                         [this](const QVideoFrame &f) {
                             VideoFrame frame;
                             frame.width = f.width();
                             frame.height = f.height();
                             frame.fourcc = SystemCameraBackend::fourccOf(int(f.pixelFormat()));
                             // The QVideoFrame goes along whole; copying it shares the buffer, so
                             // this line copies no pixels.
                             frame.systemFrame = f;
                             deliver(frame);
                         },
                         Qt::DirectConnection);
    }

    // Stops the camera while the session and sink still exist, since members are destroyed only
    // after this body.
    ~SystemCameraDevice() override { stop(); }

    QList<VideoFormat> formats() const override { return m_formats; }

    int currentFormat() const override
    {
        // A current format that is not in the list, such as a skipped duplicate, is reported as 0;
        // -1 means that the list is empty.
        const QCameraFormat current = m_camera.cameraFormat();
        for (qsizetype i = 0; i < m_qtFormats.size(); ++i)
            if (m_qtFormats.at(i) == current)
                return int(i);
        return m_formats.isEmpty() ? -1 : 0;
    }

    bool setFormat(int id) override
    {
        if (id < 0 || id >= m_qtFormats.size())
            return false;
        // The format changes with the camera stopped, and only a camera that was running is
        // started again.
        const bool running = m_camera.isActive();
        m_camera.stop();
        m_camera.setCameraFormat(m_qtFormats.at(id));
        if (running)
            m_camera.start();
        return true;
    }

    bool start() override
    {
        if (m_camera.cameraFormat().isNull() && !m_qtFormats.isEmpty())
            m_camera.setCameraFormat(m_qtFormats.first());
        m_camera.start();
        return m_camera.error() == QCamera::NoError;
    }

    void stop() override { m_camera.stop(); }

    // Zoom in tenths, exposure compensation in tenths of a stop.
    QList<VideoControl> controls() const override
    {
        // Factors are scaled by ten into integers: a zoom range of 1.0 to 4.0 becomes 10 to 40. A
        // camera whose range is a single value gets no zoom control.
        QList<VideoControl> out;
        if (m_camera.maximumZoomFactor() > m_camera.minimumZoomFactor())
            out.append({u"Zoom"_s, int(m_camera.minimumZoomFactor() * 10), int(m_camera.maximumZoomFactor() * 10),
                        int(m_camera.zoomFactor() * 10)});
        if (m_camera.isExposureModeSupported(QCamera::ExposureAuto))
            out.append({u"Compensação de exposição"_s, -20, 20, int(m_camera.exposureCompensation() * 10)});
        return out;
    }

    void setControl(const QString &name, int value) override
    {
        // Names must be exactly those controls() gives; others are ignored. Dividing by ten undoes
        // its scaling, so 25 sets a zoom of 2.5.
        if (name == u"Zoom"_s)
            m_camera.setZoomFactor(float(value) / 10.0f);
        else if (name == u"Compensação de exposição"_s)
            m_camera.setExposureCompensation(float(value) / 10.0f);
    }

private:
    QCameraDevice m_device;
    QCamera m_camera;
    QMediaCaptureSession m_session;
    QVideoSink m_sink;
    QList<VideoFormat> m_formats;
    QList<QCameraFormat> m_qtFormats;
};

} // namespace

QByteArray SystemCameraBackend::fourccOf(int qtPixelFormat)
{
    switch (QVideoFrameFormat::PixelFormat(qtPixelFormat)) {
    case QVideoFrameFormat::Format_YUYV:
        return "YUYV";
    case QVideoFrameFormat::Format_UYVY:
        return "UYVY";
    case QVideoFrameFormat::Format_NV12:
        return "NV12";
    case QVideoFrameFormat::Format_NV21:
        return "NV21";
    case QVideoFrameFormat::Format_YUV420P:
        return "I420";
    case QVideoFrameFormat::Format_YV12:
        return "YV12";
    case QVideoFrameFormat::Format_Jpeg:
        return "MJPG";
    case QVideoFrameFormat::Format_ARGB8888:
    case QVideoFrameFormat::Format_ARGB8888_Premultiplied:
    case QVideoFrameFormat::Format_XRGB8888:
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_BGRA8888_Premultiplied:
    case QVideoFrameFormat::Format_BGRX8888:
    case QVideoFrameFormat::Format_ABGR8888:
    case QVideoFrameFormat::Format_XBGR8888:
    case QVideoFrameFormat::Format_RGBA8888:
    case QVideoFrameFormat::Format_RGBX8888:
        return "RGB ";
    case QVideoFrameFormat::Format_Y8:
        return "GREY";
    default:
        return "????";
    }
}

QStringList SystemCameraBackend::deviceNames() const
{
    QStringList names;
    for (const QCameraDevice &d : QMediaDevices::videoInputs())
        names.append(d.description());
    return names;
}

std::unique_ptr<VideoDevice> SystemCameraBackend::open(int index)
{
    // The list is read afresh, so an index from an earlier deviceNames() can be past the end if a
    // camera was unplugged; the result is then null.
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    if (index < 0 || index >= devices.size())
        return nullptr;
    return std::make_unique<SystemCameraDevice>(devices.at(index));
}
