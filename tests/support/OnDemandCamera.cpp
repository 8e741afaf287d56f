/*
 * Stands in for a camera whose frames come only on request. The camera and its devices share one
 * Link: open() notes the new device there, and deliver() passes the pictures to the device noted,
 * which converts them to the format in force and hands them on from a short-lived thread. A device
 * must be open and started before anything is delivered.
 */
#include "OnDemandCamera.h"

#include <QColor>

#include <thread>

using namespace Qt::StringLiterals;

class OnDemandDevice;

// What the camera and the device it opened share: the device may be
// destroyed by whoever opened it before the camera is, or after. Devices are
// opened, asked to deliver and destroyed on the test's thread only.
struct OnDemandCamera::Link
{
    // Not owned: the device belongs to the caller of open(), and its destructor clears this
    // pointer.
    OnDemandDevice *open = nullptr;   // the device opened last, while it lives
    QList<VideoFormat> formats;
    int timesOpened = 0;
};

class OnDemandDevice : public VideoDevice
{
public:
    explicit OnDemandDevice(std::shared_ptr<OnDemandCamera::Link> link)
        : m_link(std::move(link))
        , m_current(m_link->formats.isEmpty() ? -1 : m_link->formats.first().id)
    {
    }

    ~OnDemandDevice() override
    {
        // If a second device was opened before this one goes, the Link already points at the
        // second and must keep doing so.
        if (m_link->open == this)
            m_link->open = nullptr;
    }

    QList<VideoFormat> formats() const override { return m_link->formats; }
    int currentFormat() const override { return m_current; }

    bool setFormat(int id) override
    {
        // An unknown id leaves the format in force unchanged.
        for (const VideoFormat &f : m_link->formats) {
            if (f.id == id) {
                m_current = id;
                return true;
            }
        }
        return false;
    }

    bool start() override
    {
        m_started = true;
        return true;
    }

    void stop() override { m_started = false; }

    bool handOver(const QList<QImage> &pictures)
    {
        if (!m_started)
            return false;
        VideoFormat format;
        for (const VideoFormat &f : m_link->formats)
            if (f.id == m_current)
                format = f;
        QList<VideoFrame> frames;
        for (const QImage &picture : pictures) {
            VideoFrame frame;
            frame.width = format.width;
            frame.height = format.height;
            frame.fourcc = format.fourcc;
            // scaled() ignores the aspect ratio by default, so an 8 by 8 picture from plain()
            // fills a 64 by 48 frame completely.
            frame.data = VideoFormats::fromRgb(
                picture.scaled(format.width, format.height).convertToFormat(QImage::Format_RGB888),
                format.fourcc);
            frames.append(frame);
        }
        std::thread device([&] {
            for (const VideoFrame &frame : frames)
                deliver(frame);
        });
        // Waiting here keeps the captured frames alive until the last is handed over. Whoever
        // receives a frame must not wait for the calling thread, which is blocked meanwhile.
        device.join();
        return true;
    }

private:
    std::shared_ptr<OnDemandCamera::Link> m_link;
    int m_current;
    bool m_started = false;
};

OnDemandCamera::OnDemandCamera(QList<VideoFormat> formats)
    : m_link(std::make_shared<Link>())
{
    m_link->formats = std::move(formats);
}

OnDemandCamera::~OnDemandCamera() = default;

QString OnDemandCamera::deviceName()
{
    return u"Câmera de teste"_s;
}

QStringList OnDemandCamera::deviceNames() const
{
    return {deviceName()};
}

std::unique_ptr<VideoDevice> OnDemandCamera::open(int index)
{
    if (index != 0)
        return nullptr;
    auto device = std::make_unique<OnDemandDevice>(m_link);
    m_link->open = device.get();
    ++m_link->timesOpened;
    return device;
}

bool OnDemandCamera::deliver(const QList<QImage> &pictures)
{
    return m_link->open && m_link->open->handOver(pictures);
}

int OnDemandCamera::timesOpened() const
{
    return m_link->timesOpened;
}

QImage OnDemandCamera::plain(QColor colour)
{
    QImage picture(8, 8, QImage::Format_RGB888);
    picture.fill(colour);
    return picture;
}
