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
// library's default. The image is converted to 24-bit RGB first.
QByteArray encode(const QImage &image, int quality = 90);

// Decodes complete JPEG bytes to a 24-bit RGB image. Throws JpegError for
// anything the library refuses, including data that ends early.
QImage decode(const QByteArray &bytes);

} // namespace Jpeg
