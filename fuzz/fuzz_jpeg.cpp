// Photos come back from the database as stored by any desk, or damaged:
// decoding must either give a picture of the size the stream declares or
// raise the JPEG error; the part a box shows, decoded alone, must be the
// same pixels as the top-left of the whole picture.

#include "ui/Jpeg.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QSize whole;
    QImage image;
    try {
        image = Jpeg::decode(bytes, QSize(), &whole);
        if (image.isNull() || image.size() != whole)
            abort();
    } catch (const JpegError &) {
        return 0;
    }
    // The photo box's own size, as the lookup decodes it.
    QSize full;
    const QImage part = Jpeg::decode(bytes, QSize(160, 120), &full);
    const QSize shown = whole.boundedTo(QSize(160, 120));
    if (full != whole || part.size() != shown || part != image.copy(QRect(QPoint(0, 0), shown)))
        abort();
    return 0;
}
