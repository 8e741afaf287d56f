#pragma once

#include "desk/devices/VideoDevice.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class PictureBox;
class QWidget;

// The webcam of the main window: lists the video input devices, opens one
// by name, switches its format and draws its frames into a picture box on
// the user-interface thread. Only the newest frame is kept: frames that
// arrive while one is waiting to be drawn replace it and are never queued.
class TVideoImage : public QObject
{
    Q_OBJECT
public:
    explicit TVideoImage(QObject *parent = nullptr);
    ~TVideoImage() override;

    // The machine's webcams, followed by the demonstration device when asked.
    static std::vector<std::unique_ptr<VideoBackend>> systemBackends(bool demonstrationDevice,
                                                                     const QImage &demonstrationPicture = QImage());
    void setBackends(std::vector<std::unique_ptr<VideoBackend>> backends);

    void GetListOfDevices(QStringList &list);
    // 0 on success, 1 when no device was opened.
    int VideoStart(const QString &name);
    void VideoStop();
    void SetResolutionByIndex(int index);
    int fWidth() const { return m_width; }
    int fHeight() const { return m_height; }
    void GetListOfSupportedVideoSizes(QStringList &list);
    void GetBitmap(QImage &bitmap);
    void ShowProperty_Stream(QWidget *owner);
    void SetDisplayCanvas(PictureBox *box);

    bool isStreaming() const { return m_streaming; }
    int framesDrawn() const { return m_framesDrawn; }

    // The text drawn in place of a frame no decoder handles.
    static QString unknownCompressionText(qsizetype dataSize, const QByteArray &fourcc);

private:
    void frameArrived(const VideoFrame &frame, quint64 generation);   // any thread
    void drawNewest();                            // user-interface thread
    void readCurrentSize();
    bool startStreaming();
    void stopStreaming();

    std::vector<std::unique_ptr<VideoBackend>> m_backends;
    std::unique_ptr<VideoDevice> m_device;
    QList<VideoFormat> m_sorted;   // by width, then height, stable
    QPointer<PictureBox> m_canvas;
    int m_width = 0;
    int m_height = 0;
    bool m_streaming = false;
    bool m_everStarted = false;
    bool m_showingDrawError = false;
    int m_framesDrawn = 0;

    std::mutex m_mutex;            // guards the members below
    std::optional<VideoFrame> m_pending;
    bool m_drawQueued = false;
    quint64 m_generation = 0;      // frames of an earlier start are ignored

    VideoFrame m_lastFrame;        // user-interface thread only
};
