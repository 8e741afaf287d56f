#pragma once

#include "desk/devices/VideoDevice.h"

// The demonstration device: a moving test picture at 30 frames a second, in
// a dozen formats of different sizes and stream formats (among them one no
// decoder here handles). Stations without a webcam and the tests use it.
class DemoCameraBackend : public VideoBackend
{
public:
    static QString deviceName();

    // formatCount limits the formats offered to the first ones of the
    // device's own list (the first is the format in force at start).
    explicit DemoCameraBackend(int formatCount = -1);

    QStringList deviceNames() const override;
    std::unique_ptr<VideoDevice> open(int index) override;

    static QList<VideoFormat> allFormats();

private:
    int m_formatCount;
};
