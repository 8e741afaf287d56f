#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <stdexcept>

// A failure of the JPEG library, reported as "JPEG error #<message code>".
class JpegError : public std::runtime_error
{
public:
    explicit JpegError(int messageCode);
    int messageCode() const { return m_code; }

private:
    int m_code;
};

namespace Jpeg {

// Baseline colour JPEG (JFIF) at the given quality, every other setting the
// library's default. 32-bit RGB is read as it is; other formats are converted
// to 24-bit RGB first.
QByteArray encode(const QImage &image, int quality = 90);

// Decodes complete JPEG bytes to a 32-bit RGB image (the screen's own
// layout). Throws JpegError for anything the library refuses, including
// data that ends early.
// With a visible size, only that top-left part of the picture is returned
// (the whole stream is still checked); fullSize receives the picture's size.
QImage decode(const QByteArray &bytes, QSize visible = QSize(), QSize *fullSize = nullptr);

// Decodes at the smallest of the library's scalings (1/8 to 8/8) that still
// covers the given size in both directions (the whole picture when none
// does): for drawing a photo into a small box. Throws as decode does.
QImage decodeCovering(const QByteArray &bytes, QSize cover);

} // namespace Jpeg
