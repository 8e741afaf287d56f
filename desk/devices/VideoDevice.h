#pragma once

#include "desk/devices/VideoFrame.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// One capture format a device offers, with the device's own number for it.
struct VideoFormat
{
    int id = 0;
    int width = 0;
    int height = 0;
    QByteArray fourcc;
};

// An adjustable setting of a device (brightness, zoom...), as a whole
// number within its range.
struct VideoControl
{
    QString name;
    int minimum = 0;
    int maximum = 0;
    int value = 0;
};

// An open video input device. Frames reach the handler on a thread of the
// device's own.
class VideoDevice
{
public:
    virtual ~VideoDevice() = default;

    // In the device's own order.
    virtual QList<VideoFormat> formats() const = 0;
    // The id of the format in force; -1 when it cannot be read.
    virtual int currentFormat() const = 0;
    virtual bool setFormat(int id) = 0;

    virtual bool start() = 0;
    virtual void stop() = 0;

    // The settings the device lets be adjusted; none by default.
    virtual QList<VideoControl> controls() const { return {}; }
    virtual void setControl(const QString &name, int value) { Q_UNUSED(name); Q_UNUSED(value); }

    using FrameHandler = std::function<void(const VideoFrame &)>;
    void setFrameHandler(FrameHandler handler) { m_handler = std::move(handler); }

protected:
    void deliver(const VideoFrame &frame)
    {
        if (m_handler)
            m_handler(frame);
    }

private:
    FrameHandler m_handler;
};

// A source of devices: the machine's webcams, or the demonstration device.
class VideoBackend
{
public:
    virtual ~VideoBackend() = default;
    virtual QStringList deviceNames() const = 0;
    virtual std::unique_ptr<VideoDevice> open(int index) = 0;
};
