#pragma once

#include "desk/devices/VideoDevice.h"

#include <QColor>
#include <QImage>
#include <QList>

#include <memory>

// A camera of the tests' own that delivers a frame only when the test asks,
// so that a test decides how many frames arrive and when. Like any device it
// hands its frames over on a thread of its own, and only while started.
class OnDemandCamera : public VideoBackend
{
public:
    // The formats in the device's own order; the first is in force at start.
    explicit OnDemandCamera(QList<VideoFormat> formats = {{0, 64, 48, "RGB "}});
    ~OnDemandCamera() override;

    static QString deviceName();

    QStringList deviceNames() const override;
    std::unique_ptr<VideoDevice> open(int index) override;

    // Hands each picture over as one frame of the format in force (scaled
    // to its size), in order, from a thread of the device's own, and returns
    // once the last has been handed over. False, handing nothing over, when
    // no device of this camera is open and started.
    bool deliver(const QList<QImage> &pictures);

    // How many times a device of this camera was opened.
    int timesOpened() const;

    // A picture of one colour.
    static QImage plain(QColor colour);

private:
    friend class OnDemandDevice;
    struct Link;
    std::shared_ptr<Link> m_link;
};
