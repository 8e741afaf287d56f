// Photos come back from the database as stored by any desk, or damaged:
// decoding must either give a picture of the size the stream declares or
// raise the JPEG error, whole or limited to the part a box shows.

#include "desk/devices/Jpeg.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QSize whole;
    try {
        const QImage image = Jpeg::decode(bytes, QSize(), &whole);
        if (image.isNull() || image.size() != whole)
            abort();
    } catch (const JpegError &) {
        return 0;
    }
    // The photo box's own size, as the lookup decodes it.
    QSize full;
    const QImage part = Jpeg::decode(bytes, QSize(160, 120), &full);
    if (full != whole || part.width() > qMin(160, whole.width()) || part.height() > qMin(120, whole.height()))
        abort();
    return 0;
}
