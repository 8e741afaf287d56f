#pragma once

#include "desk/devices/VideoDevice.h"

#include <QImage>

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
    // Shows the picture, whole and scaled into each format, in place of the
    // moving test picture: a station without a webcam, and the tests, can
    // hold a code before it.
    explicit DemoCameraBackend(QImage picture);

    QStringList deviceNames() const override;
    std::unique_ptr<VideoDevice> open(int index) override;

    static QList<VideoFormat> allFormats();

private:
    int m_formatCount = -1;
    QImage m_picture;
};
