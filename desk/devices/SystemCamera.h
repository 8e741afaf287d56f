#pragma once

#include "desk/devices/VideoDevice.h"

// The machine's webcams, through Qt Multimedia (GStreamer on Linux).
class SystemCameraBackend : public VideoBackend
{
public:
    QStringList deviceNames() const override;
    std::unique_ptr<VideoDevice> open(int index) override;

    static QByteArray fourccOf(int qtPixelFormat);
};
