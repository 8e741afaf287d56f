/*
 * Turns a captured frame into an RGB888 picture and, the other way, an RGB picture into stream
 * bytes. toRgb prefers the system's frame if there is one, otherwise it picks a converter by
 * fourcc; raw formats are refused when bytes are missing. Nothing is kept between calls.
 */
#include "desk/devices/VideoFrame.h"

#include "ui/Jpeg.h"

#include <algorithm>

namespace {

inline uchar clamp255(int v)
{
    return uchar(std::clamp(v, 0, 255));
}

// BT.601 limited range, integer arithmetic.
inline void yuvToRgb(int y, int u, int v, uchar *rgb)
{
    // Luma runs from 16 to 235: 298 / 256 stretches it to 0..255 and the added 128 rounds. With u
    // = v = 128, y = 235 gives 255, and y = 255 gives 278, which clamp255 cuts.
    const int c = (y - 16) * 298;
    const int d = u - 128;
    const int e = v - 128;
    rgb[0] = clamp255((c + 409 * e + 128) >> 8);
    rgb[1] = clamp255((c - 100 * d - 208 * e + 128) >> 8);
    rgb[2] = clamp255((c + 516 * d + 128) >> 8);
}

bool packedYuv(const VideoFrame &f, bool yFirst, QImage *out)
{
    const qsizetype stride = qsizetype(f.width) * 2;
    // Two pixels share four bytes, hence the even width. 640x480 needs 1280 * 480 = 614400 bytes;
    // extra ones are ignored.
    if (f.width % 2 || f.data.size() < stride * f.height)
        return false;
    QImage img(f.width, f.height, QImage::Format_RGB888);
    const auto *src = reinterpret_cast<const uchar *>(f.data.constData());
    for (int y = 0; y < f.height; ++y) {
        const uchar *s = src + stride * y;
        uchar *d = img.scanLine(y);
        for (int x = 0; x < f.width; x += 2, s += 4, d += 6) {
            const int y0 = yFirst ? s[0] : s[1], y1 = yFirst ? s[2] : s[3];
            const int u = yFirst ? s[1] : s[0], v = yFirst ? s[3] : s[2];
            yuvToRgb(y0, u, v, d);
            yuvToRgb(y1, u, v, d + 3);
        }
    }
    *out = img;
    return true;
}

// Full-size luma is followed by chroma at half the width and height, so both must be even. 640x480
// takes 307200 + 2 * 76800 = 460800 bytes.
bool planarYuv420(const VideoFrame &f, QImage *out)
{
    const qsizetype lumaSize = qsizetype(f.width) * f.height;
    const qsizetype chromaSize = lumaSize / 4;
    if (f.width % 2 || f.height % 2 || f.data.size() < lumaSize + 2 * chromaSize)
        return false;
    const auto *src = reinterpret_cast<const uchar *>(f.data.constData());
    const bool nv12 = f.fourcc == "NV12";
    // YV12 stores V before U, so the two pointers trade places; NV12 uses neither.
    const uchar *uPlane = src + lumaSize + (f.fourcc == "YV12" ? chromaSize : 0);
    const uchar *vPlane = src + lumaSize + (f.fourcc == "YV12" ? 0 : chromaSize);
    QImage img(f.width, f.height, QImage::Format_RGB888);
    for (int y = 0; y < f.height; ++y) {
        uchar *d = img.scanLine(y);
        for (int x = 0; x < f.width; ++x, d += 3) {
            int u, v;
            if (nv12) {
                // A chroma row is f.width bytes of U and V in turn: pixel (5, 3) reads row 1,
                // offset 4.
                const uchar *uv = src + lumaSize + qsizetype(y / 2) * f.width + (x / 2) * 2;
                u = uv[0];
                v = uv[1];
            } else {
                const qsizetype i = qsizetype(y / 2) * (f.width / 2) + x / 2;
                u = uPlane[i];
                v = vPlane[i];
            }
            yuvToRgb(src[qsizetype(y) * f.width + x], u, v, d);
        }
    }
    *out = img;
    return true;
}

} // namespace

qsizetype VideoFrame::dataSize() const
{
    // mappedBytes(0) counts the first plane only and is 0 while the frame is unmapped; two bytes
    // per pixel then serve as an estimate.
    if (systemFrame.isValid())
        return systemFrame.mappedBytes(0) > 0 ? systemFrame.mappedBytes(0)
                                              : qsizetype(width) * height * 2;
    return data.size();
}

bool VideoFrame::toRgb(QImage *out) const
{
    // A system frame needs width and height set too. *out is written only on success, so a refusal
    // leaves the caller's picture alone.
    if (!isValid())
        return false;
    if (systemFrame.isValid()) {
        const QImage image = systemFrame.toImage();
        if (image.isNull())
            return false;
        *out = image.convertToFormat(QImage::Format_RGB888);
        return true;
    }
    if (fourcc == "RGB ") {
        if (data.size() < qsizetype(width) * height * 3)
            return false;
        QImage img(width, height, QImage::Format_RGB888);
        // Copied by rows because QImage pads each line to four bytes: at width 638 a row is 1914
        // bytes in data but 1916 in the image.
        for (int y = 0; y < height; ++y)
            memcpy(img.scanLine(y), data.constData() + qsizetype(y) * width * 3, size_t(width) * 3);
        *out = img;
        return true;
    }
    if (fourcc == "YUYV" || fourcc == "YUY2")
        return packedYuv(*this, true, out);
    if (fourcc == "UYVY")
        return packedYuv(*this, false, out);
    if (fourcc == "NV12" || fourcc == "I420" || fourcc == "YV12")
        return planarYuv420(*this, out);
    if (fourcc == "MJPG") {
        // The picture's size comes from the JPEG data and is not compared with width and height.
        try {
            *out = Jpeg::decode(data).convertToFormat(QImage::Format_RGB888);
            return true;
        } catch (const JpegError &) {
            return false;
        }
    }
    return false;
}

namespace VideoFormats {

// Only "RGB ", YUYV and MJPG are really produced. Asked for NV12 at 640x480 it returns 38400
// filler bytes, which planarYuv420 refuses as too few.
QByteArray fromRgb(const QImage &source, const QByteArray &fourcc)
{
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width(), h = rgb.height();
    if (fourcc == "RGB ") {
        QByteArray out(qsizetype(w) * h * 3, Qt::Uninitialized);
        for (int y = 0; y < h; ++y)
            memcpy(out.data() + qsizetype(y) * w * 3, rgb.constScanLine(y), size_t(w) * 3);
        return out;
    }
    if (fourcc == "YUYV") {
        QByteArray out(qsizetype(w) * h * 2, Qt::Uninitialized);
        auto *d = reinterpret_cast<uchar *>(out.data());
        for (int y = 0; y < h; ++y) {
            const uchar *s = rgb.constScanLine(y);
            for (int x = 0; x < w; x += 2, s += 6, d += 4) {
                auto luma = [](const uchar *p) {
                    return uchar(((66 * p[0] + 129 * p[1] + 25 * p[2] + 128) >> 8) + 16);
                };
                // Both pixels share one chroma sample, so it comes from their average colour. A
                // grey gives 128, because the weights in each sum cancel out.
                const int r = (s[0] + s[3]) / 2, g = (s[1] + s[4]) / 2, b = (s[2] + s[5]) / 2;
                d[0] = luma(s);
                d[1] = uchar(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
                d[2] = luma(s + 3);
                d[3] = uchar(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
            }
        }
        return out;
    }
    if (fourcc == "MJPG")
        return Jpeg::encode(rgb, 75);
    // A stream format nothing here can decode: opaque bytes.
    return QByteArray(qsizetype(w) * h / 8, '\x5A');
}

} // namespace VideoFormats
