/*
 * Simulates a webcam: a worker thread draws frames, encodes them in the chosen stream format and
 * hands them to deliver about thirty times a second. The backend offers a single device and builds
 * it with a list of formats and an optional still picture. start launches the thread with a copy
 * of the current format, and stop clears m_running, wakes the thread and joins it. m_mutex guards
 * m_running, while the brightness is atomic so it can change between frames without a restart.
 */
#include "desk/devices/DemoCamera.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

class DemoCameraDevice : public VideoDevice
{
public:
    // The first format is in force at the start; an empty list gives -1.
    DemoCameraDevice(QList<VideoFormat> formats, QImage picture)
        : m_formats(std::move(formats))
        , m_picture(std::move(picture))
        , m_current(m_formats.isEmpty() ? -1 : m_formats.first().id)
    {
    }

    // The thread uses this object's members, and destroying a std::thread that is still joinable
    // ends the program, so it is joined first.
    ~DemoCameraDevice() override { stop(); }

    QList<VideoFormat> formats() const override { return m_formats; }
    int currentFormat() const override { return m_current; }

    QList<VideoControl> controls() const override
    {
        return {{brightnessName(), -100, 100, m_brightness.load()}};
    }

    void setControl(const QString &name, int value) override
    {
        if (name == brightnessName())
            m_brightness = std::clamp(value, -100, 100);
    }

    static QString brightnessName() { return u"Brilho"_s; }

    bool setFormat(int id) override
    {
        for (const VideoFormat &f : m_formats) {
            if (f.id == id) {
                // The thread works on its own copy of the format, so a change needs a restart. A
                // stopped device just records the id, and a running one returns whether it started
                // again.
                const bool running = m_thread.joinable();
                stop();
                m_current = id;
                return !running || start();
            }
        }
        return false;
    }

    bool start() override
    {
        if (m_thread.joinable())
            return true;
        VideoFormat format;
        for (const VideoFormat &f : m_formats)
            if (f.id == m_current)
                format = f;
        if (format.width <= 0)
            return false;
        {
            // Set before the thread exists; otherwise run could find it false at its first wait
            // and end after one frame.
            std::lock_guard lock(m_mutex);
            m_running = true;
        }
        m_thread = std::thread([this, format] { run(format); });
        return true;
    }

    void stop() override
    {
        {
            // Changing the flag under the mutex keeps the wake-up from being lost between run's
            // test and its wait. The lock is released before the join because run needs it to
            // leave the wait. stop must not be called on the worker thread, which cannot join
            // itself.
            std::lock_guard lock(m_mutex);
            m_running = false;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    static QImage testPattern(int w, int h)
    {
        QImage img(w, h, QImage::Format_RGB888);
        static const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green,
                                      Qt::magenta, Qt::red, Qt::blue, Qt::black};
        QPainter p(&img);
        const int barsHeight = h * 2 / 3;
        // Each width is the difference of two rounded edges, so the bars meet without gaps: at
        // width 100 the edges are 0, 12, 25, 37 and so on up to 100.
        for (int i = 0; i < 8; ++i)
            p.fillRect(QRect(i * w / 8, 0, (i + 1) * w / 8 - i * w / 8, barsHeight), bars[i]);
        QLinearGradient ramp(0, 0, w, 0);
        ramp.setColorAt(0, Qt::black);
        ramp.setColorAt(1, Qt::white);
        p.fillRect(QRect(0, barsHeight, w, h - barsHeight), ramp);
        return img;
    }

    // The picture whole, as large as the format holds it, centred on white.
    static QImage pictureIn(const QImage &picture, int w, int h)
    {
        QImage img(w, h, QImage::Format_RGB888);
        img.fill(Qt::white);
        // A 100 x 100 picture in a 320 x 180 format becomes 180 x 180 and is drawn at x = 70, with
        // white on both sides.
        const QImage scaled = picture.scaled(w, h, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter(&img).drawImage((w - scaled.width()) / 2, (h - scaled.height()) / 2, scaled);
        return img;
    }

    void run(VideoFormat format)
    {
        using clock = std::chrono::steady_clock;
        const QImage base = m_picture.isNull() ? testPattern(format.width, format.height)
                                               : pictureIn(m_picture, format.width, format.height);
        const int side = std::max(8, format.height / 6);
        auto next = clock::now();
        for (int n = 0;; ++n) {
            QImage picture = base.copy();
            if (m_picture.isNull()) {
                // A square that travels across the bars.
                QPainter p(&picture);
                // x counts up to twice the span and the second half is mirrored, so the square
                // bounces. At 640 x 480 the side is 80 and the span 560: frame 70 draws it at 560,
                // frame 71 at 1120 - 568 = 552.
                const int span = std::max(1, format.width - side);
                const int x = (n * 8) % (2 * span);
                p.fillRect(QRect(x < span ? x : 2 * span - x, format.height / 4, side, side),
                           QColor(255, 128, 0));
            }
            // Positive values add grey and negative ones multiply by it: 50 adds 127 to each
            // channel, -50 multiplies by 128/255, and -100 gives black. Zero skips the step.
            if (const int brightness = m_brightness.load()) {
                QPainter p(&picture);
                p.setCompositionMode(brightness > 0 ? QPainter::CompositionMode_Plus
                                                    : QPainter::CompositionMode_Multiply);
                const int level = brightness > 0 ? brightness * 255 / 100 : 255 + brightness * 255 / 100;
                p.fillRect(picture.rect(), QColor(level, level, level));
            }
            VideoFrame frame;
            frame.width = format.width;
            frame.height = format.height;
            frame.fourcc = format.fourcc;
            frame.data = VideoFormats::fromRgb(picture, format.fourcc);
            // Called on the worker thread with m_mutex not held, so whatever receives the frame
            // runs on that thread.
            deliver(frame);

            // The deadline advances from the previous deadline, not from now, so drawing time does
            // not slow the rate. After a slow frame the next waits are shorter or end at once.
            next += std::chrono::microseconds(33333);
            std::unique_lock lock(m_mutex);
            // True means stop was requested, which ends the thread without waiting out the frame;
            // false means the deadline passed and the next frame is due.
            if (m_wake.wait_until(lock, next, [this] { return !m_running; }))
                return;
        }
    }

    QList<VideoFormat> m_formats;
    QImage m_picture;
    int m_current;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_running = false;
    std::atomic<int> m_brightness{0};
};

} // namespace

QString DemoCameraBackend::deviceName()
{
    return u"Câmera de demonstração"_s;
}

DemoCameraBackend::DemoCameraBackend(int formatCount)
    : m_formatCount(formatCount)
{
}

DemoCameraBackend::DemoCameraBackend(QImage picture)
    : m_picture(std::move(picture))
{
}

QList<VideoFormat> DemoCameraBackend::allFormats()
{
    // The device's own order; the first is in force when it starts.
    return {
        {0, 320, 240, "YUYV"},   {1, 640, 480, "YUYV"},   {2, 640, 480, "MJPG"},
        {3, 160, 120, "YUYV"},   {4, 176, 144, "YUYV"},   {5, 320, 180, "YUYV"},
        {6, 352, 288, "YUYV"},   {7, 424, 240, "YUYV"},   {8, 480, 270, "YUYV"},
        {9, 640, 360, "YUYV"},   {10, 800, 600, "RGB "},  {11, 1280, 720, "MJPG"},
        {12, 1920, 1080, "H264"},
    };
}

QStringList DemoCameraBackend::deviceNames() const
{
    return {deviceName()};
}

std::unique_ptr<VideoDevice> DemoCameraBackend::open(int index)
{
    if (index != 0)
        return nullptr;
    QList<VideoFormat> formats = allFormats();
    // A negative limit, or one not below the list's size, keeps the whole list; 0 gives a device
    // with no formats.
    if (m_formatCount >= 0 && m_formatCount < formats.size())
        formats.resize(m_formatCount);
    return std::make_unique<DemoCameraDevice>(formats, m_picture);
}
