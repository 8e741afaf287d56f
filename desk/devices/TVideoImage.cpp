/*
 * Streams one camera at a time, found among the cameras of several backends, onto a picture box.
 * VideoStart picks and opens the device, sorts its formats into m_sorted and starts it. Frames
 * reach frameArrived, which keeps the newest in m_pending under m_mutex and queues drawNewest;
 * that draws the frame and leaves it in m_lastFrame for GetBitmap. Starting and stopping raise
 * m_generation, which shuts out frames of an earlier run. Callers choose a resolution by position
 * in m_sorted, not by the device's own format id.
 */
#include "desk/devices/TVideoImage.h"

#include "desk/devices/CaptureFormatDialog.h"
#include "desk/devices/DemoCamera.h"
#include "ui/PictureBox.h"
#include "desk/devices/SystemCamera.h"
#include "ui/StandardErrorBox.h"

#include <QPainter>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

TVideoImage::TVideoImage(QObject *parent)
    : QObject(parent)
{
}

TVideoImage::~TVideoImage()
{
    stopStreaming();
    m_device.reset();
}

std::vector<std::unique_ptr<VideoBackend>> TVideoImage::systemBackends(bool demonstrationDevice,
                                                                       const QImage &demonstrationPicture)
{
    std::vector<std::unique_ptr<VideoBackend>> backends;
    backends.push_back(std::make_unique<SystemCameraBackend>());
    if (!demonstrationPicture.isNull())
        backends.push_back(std::make_unique<DemoCameraBackend>(demonstrationPicture));
    else if (demonstrationDevice)
        backends.push_back(std::make_unique<DemoCameraBackend>());
    return backends;
}

void TVideoImage::setBackends(std::vector<std::unique_ptr<VideoBackend>> backends)
{
    // The open device came from one of the old backends, so it goes before they do.
    VideoStop();
    m_device.reset();
    m_backends = std::move(backends);
}

void TVideoImage::GetListOfDevices(QStringList &list)
{
    list.clear();
    for (const auto &backend : m_backends)
        list.append(backend->deviceNames());
}

int TVideoImage::VideoStart(const QString &name)
{
    VideoStop();
    m_device.reset();
    m_sorted.clear();

    // Which device: "#n" is the n-th, empty the first, otherwise the first
    // whose name matches without regard to case and surrounding blanks.
    QList<std::pair<VideoBackend *, int>> devices;
    // One flat list over the backends, each entry keeping the index its own backend knows: after
    // two system cameras, a demonstration camera is third here but 0 in its backend.
    QStringList names;
    for (const auto &backend : m_backends) {
        const QStringList own = backend->deviceNames();
        for (int i = 0; i < own.size(); ++i) {
            devices.append({backend.get(), i});
            names.append(own.at(i));
        }
    }
    int chosen = -1;
    const QString wanted = name.trimmed();
    // "#3" gives 2; "#0" gives -1 and fails below. "#10" is too long for this form and is looked
    // up as a name.
    if (name.size() == 2 && name.at(0) == u'#' && name.at(1).isDigit())
        chosen = name.at(1).digitValue() - 1;
    else if (wanted.isEmpty())
        chosen = 0;
    else
        for (int i = 0; i < names.size() && chosen < 0; ++i)
            if (names.at(i).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
                chosen = i;
    // Also catches the default choice of 0 when there are no devices.
    if (chosen < 0 || chosen >= devices.size())
        return 1;

    m_device = devices.at(chosen).first->open(devices.at(chosen).second);
    if (!m_device)
        return 1;
    m_sorted = m_device->formats();
    std::stable_sort(m_sorted.begin(), m_sorted.end(), [](const VideoFormat &a, const VideoFormat &b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    readCurrentSize();
    if (!startStreaming()) {
        m_device.reset();
        m_sorted.clear();
        return 1;
    }
    return 0;
}

bool TVideoImage::startStreaming()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_generation;
        m_pending.reset();
    }
    // The handler carries the number of its run: if this is 3, stopping makes it 4 and the next
    // start 5, so a late frame marked 3 is dropped in frameArrived.
    const quint64 generation = m_generation;
    m_device->setFrameHandler(
        [this, generation](const VideoFrame &frame) { frameArrived(frame, generation); });
    if (!m_device->start())
        return false;
    // An empty frame of the current size stands in until a real one comes, which gives GetBitmap a
    // size for its black picture.
    if (!m_everStarted)
        m_lastFrame = VideoFrame{m_width, m_height, "RGB ", QByteArray(), QVideoFrame()};
    m_everStarted = true;
    m_streaming = true;
    return true;
}

void TVideoImage::stopStreaming()
{
    if (!m_device)
        return;
    // Stopped before taking the lock: a handler still running needs m_mutex, so a stop that waits
    // for it would otherwise never return.
    m_device->stop();
    {
        std::lock_guard lock(m_mutex);
        ++m_generation;
        // The newest frame received still counts as the last one.
        if (m_pending) {
            m_lastFrame = *m_pending;
            m_pending.reset();
        }
    }
    m_streaming = false;
}

void TVideoImage::VideoStop()
{
    if (!m_device)
        return;
    stopStreaming();
    // The display keeps the last frame drawn.
    m_device.reset();
}

void TVideoImage::readCurrentSize()
{
    if (!m_device)
        return;
    const int id = m_device->currentFormat();
    // An id not in the list leaves the former size in place.
    for (const VideoFormat &f : m_sorted) {
        if (f.id == id) {
            m_width = f.width;
            m_height = qAbs(f.height);
            return;
        }
    }
}

void TVideoImage::SetResolutionByIndex(int index)
{
    if (!m_device)
        return;
    if (index >= 0 && index < m_sorted.size()) {
        const bool wasStreaming = m_streaming;
        if (wasStreaming)
            stopStreaming();
        // index is a position in the sorted list: if id 0 is 1280 by 720 and id 1 is 640 by 480,
        // index 0 selects id 1.
        m_device->setFormat(m_sorted.at(index).id);
        if (wasStreaming)
            startStreaming();
    }
    readCurrentSize();
}

void TVideoImage::GetListOfSupportedVideoSizes(QStringList &list)
{
    list.clear();
    if (!m_device || !m_streaming)
        return;
    for (const VideoFormat &f : m_sorted)
        list.append(u"%1*%2  (%3)"_s.arg(f.width).arg(f.height).arg(QString::fromLatin1(f.fourcc)));
}

void TVideoImage::GetBitmap(QImage &bitmap)
{
    VideoFrame newest;
    {
        std::lock_guard lock(m_mutex);
        newest = m_pending ? *m_pending : m_lastFrame;
    }
    if (!m_everStarted) {
        bitmap = QImage();
        return;
    }
    if (!newest.isValid()) {
        bitmap = QImage();
        return;
    }
    QImage rgb;
    if (!newest.toRgb(&rgb)) {
        // Before the first frame, or a frame nothing can decode: blank.
        rgb = QImage(newest.width, newest.height, QImage::Format_RGB888);
        rgb.fill(Qt::black);
    }
    bitmap = rgb;
}

void TVideoImage::SetDisplayCanvas(PictureBox *box)
{
    // With a null box, drawNewest goes on storing frames without drawing them.
    m_canvas = box;
    if (box)
        box->canvas();
}

QString TVideoImage::unknownCompressionText(qsizetype dataSize, const QByteArray &fourcc)
{
    return u"Unknown compression\nDataSize: %1  FourCC: %2"_s.arg(dataSize).arg(QString::fromLatin1(fourcc));
}

void TVideoImage::frameArrived(const VideoFrame &frame, quint64 generation)
{
    std::lock_guard lock(m_mutex);
    if (generation != m_generation)
        return;
    m_pending = frame;
    // One queued draw is enough: if three frames come before it runs, it draws the third and the
    // other two are overwritten.
    if (!m_drawQueued) {
        m_drawQueued = true;
        QMetaObject::invokeMethod(this, &TVideoImage::drawNewest, Qt::QueuedConnection);
    }
}

void TVideoImage::drawNewest()
{
    VideoFrame frame;
    {
        std::lock_guard lock(m_mutex);
        // Cleared before drawing, so a frame that arrives meanwhile queues a draw of its own.
        m_drawQueued = false;
        if (!m_pending)
            return;
        frame = std::move(*m_pending);
        m_pending.reset();
    }
    m_lastFrame = frame;
    if (!m_canvas || m_showingDrawError)
        return;
    // While this is set, a drawNewest reached through a nested event loop stores its frame and
    // returns without drawing into the same surface again.
    m_showingDrawError = true;
    StandardErrorBox::run([&] {
        QImage rgb;
        if (frame.toRgb(&rgb)) {
            // The surface takes the frame whole; the box shows it scaled to fit.
            m_canvas->canvas(rgb.size()) = std::move(rgb);
        } else {
            QImage &canvas = m_canvas->canvas();
            QPainter painter(&canvas);
            painter.fillRect(canvas.rect(), Qt::white);
            painter.setPen(Qt::black);
            painter.drawText(QRect(4, 4, canvas.width() - 8, canvas.height() - 8),
                             Qt::AlignLeft | Qt::AlignTop,
                             unknownCompressionText(frame.dataSize(), frame.fourcc));
        }
        m_canvas->update();
        ++m_framesDrawn;
    });
    m_showingDrawError = false;
}

void TVideoImage::ShowProperty_Stream(QWidget *owner)
{
    if (!m_device)
        return;
    // The dialog works with positions in m_sorted, so the device's id is translated here and back
    // on acceptance.
    const int current = m_device->currentFormat();
    int currentIndex = -1;
    for (int i = 0; i < m_sorted.size(); ++i)
        if (m_sorted.at(i).id == current)
            currentIndex = i;

    // Streaming pauses while the dialog is open.
    const bool wasStreaming = m_streaming;
    if (wasStreaming)
        stopStreaming();
    CaptureFormatDialog dialog(m_sorted, currentIndex, m_device->controls(), owner);
    if (dialog.exec() == QDialog::Accepted) {
        if (dialog.chosenIndex() >= 0)
            m_device->setFormat(m_sorted.at(dialog.chosenIndex()).id);
        for (const VideoControl &c : dialog.chosenControls())
            m_device->setControl(c.name, c.value);
    }
    if (m_device->currentFormat() < 0) {
        // The format cannot be read back: the device is stopped.
        m_device.reset();
        return;
    }
    readCurrentSize();
    // A device that will not start again is released; from then on the other calls find none open.
    if (wasStreaming && !startStreaming())
        m_device.reset();
}
