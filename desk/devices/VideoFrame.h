#pragma once

#include <QByteArray>
#include <QImage>
#include <QVideoFrame>

// One frame as a device delivers it: raw bytes in the stream's format
// (a four-character code such as "YUYV", "MJPG" or "RGB " for 24-bit RGB),
// or a frame of the system's capture layer.
struct VideoFrame
{
    int width = 0;
    int height = 0;
    QByteArray fourcc;
    QByteArray data;
    QVideoFrame systemFrame;

    bool isValid() const { return width > 0 && height > 0; }
    qsizetype dataSize() const;

    // The frame as 24-bit RGB; false when the format cannot be converted.
    bool toRgb(QImage *out) const;
};

namespace VideoFormats {
// Packs an RGB image into the given stream format (used by the
// demonstration device); formats it cannot produce give undecodable bytes.
QByteArray fromRgb(const QImage &rgb, const QByteArray &fourcc);
} // namespace VideoFormats
