#include "ui/Jpeg.h"

#include <QSysInfo>

#include <cstdio>
#include <csetjmp>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace {

struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    int code = 0;
};

[[noreturn]] void errorExit(j_common_ptr info)
{
    auto *err = reinterpret_cast<ErrorManager *>(info->err);
    err->code = err->pub.msg_code;
    std::longjmp(err->jump, 1);
}

// Warnings are ignored, except data that ends before the image does: a
// truncated photo is an error, not a grey lower half.
void emitMessage(j_common_ptr info, int level)
{
    auto *err = reinterpret_cast<ErrorManager *>(info->err);
    if (level < 0 && err->pub.msg_code == JWRN_JPEG_EOF) {
        err->code = err->pub.msg_code;
        std::longjmp(err->jump, 1);
    }
}

void installErrorManager(ErrorManager &err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = emitMessage;
}

} // namespace

JpegError::JpegError(int messageCode)
    : std::runtime_error("JPEG error #" + std::to_string(messageCode))
    , m_code(messageCode)
{
}

namespace {

// The library reports errors by longjmp: these functions hold no C++ object
// of their own across its calls, so nothing is skipped when it jumps.

// QImage::Format_RGB32 as bytes in memory.
constexpr J_COLOR_SPACE nativeRgb32 =
    QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;

bool compress(jpeg_compress_struct &cinfo, ErrorManager &err, const QImage &rgb, int quality,
              unsigned char **out, unsigned long *outSize)
{
    if (setjmp(err.jump))
        return false;
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    const bool rgb32 = rgb.format() == QImage::Format_RGB32;
    cinfo.input_components = rgb32 ? 4 : 3;
    cinfo.in_color_space = rgb32 ? nativeRgb32 : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

constexpr quint64 maxPixels = 64 * 1024 * 1024;   // 256 MB as 32-bit pixels

bool decompress(jpeg_decompress_struct &cinfo, ErrorManager &err, const QByteArray &bytes,
                QSize visible, QSize cover, QImage &image, QSize &fullSize, std::vector<unsigned char> &cmykRow)
{
    if (setjmp(err.jump))
        return false;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // A damaged header may declare a picture of gigabytes; nothing a desk
    // stores comes near the limit (the same 256 MB Qt's image readers use).
    if (quint64(cinfo.image_width) * cinfo.image_height > maxPixels) {
        err.code = JERR_IMAGE_TOO_BIG;
        return false;
    }
    cinfo.mem->max_memory_to_use = long(maxPixels) * 4;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    if (cover.isValid() && !cover.isEmpty()) {
        // The library scales by M/8 while it decodes, far cheaper than
        // decoding every pixel and scaling afterwards.
        cinfo.scale_denom = 8;
        cinfo.scale_num = 1;
        while (cinfo.scale_num < 8
               && (quint64(cinfo.image_width) * cinfo.scale_num < quint64(cover.width()) * 8
                   || quint64(cinfo.image_height) * cinfo.scale_num < quint64(cover.height()) * 8))
            ++cinfo.scale_num;
    }
    // Straight into the layout the screen paints without converting.
    cinfo.out_color_space = cmyk ? JCS_CMYK : nativeRgb32;
    jpeg_start_decompress(&cinfo);
    fullSize = QSize(int(cinfo.output_width), int(cinfo.output_height));

    // Only the top-left part a box shows is converted to pixels; the rest
    // of the stream is still read through, so damage anywhere is found.
    JDIMENSION rows = cinfo.output_height;
    if (!cmyk && visible.isValid() && !visible.isEmpty()) {
        if (JDIMENSION(visible.width()) < cinfo.output_width) {
            // One column more than shown: smoothing the colours of the last
            // shown column needs its right-hand neighbour, which a crop that
            // ended on it would not decode.
            JDIMENSION xoffset = 0, width = JDIMENSION(visible.width()) + 1;
            jpeg_crop_scanline(&cinfo, &xoffset, &width);
        }
        rows = std::min(rows, JDIMENSION(visible.height()));
    }
    image = QImage(int(cinfo.output_width), int(rows), QImage::Format_RGB32);
    if (image.isNull()) {
        err.code = JERR_OUT_OF_MEMORY;
        return false;
    }
    cmykRow.resize(cmyk ? size_t(cinfo.output_width) * 4 : 0);
    while (cinfo.output_scanline < rows) {
        const int y = int(cinfo.output_scanline);
        JSAMPROW row = cmyk ? cmykRow.data() : image.scanLine(y);
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk) {
            // Adobe stores CMYK inverted: each byte already is 255 - ink.
            auto *dst = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
                const unsigned char *p = &cmykRow[x * 4];
                dst[x] = qRgb(p[0] * p[3] / 255, p[1] * p[3] / 255, p[2] * p[3] / 255);
            }
        }
    }
    if (cinfo.output_scanline < cinfo.output_height)
        jpeg_skip_scanlines(&cinfo, cinfo.output_height - cinfo.output_scanline);
    jpeg_finish_decompress(&cinfo);
    return true;
}

} // namespace

namespace Jpeg {

QByteArray encode(const QImage &image, int quality)
{
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image
                                                              : image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull() || rgb.width() == 0 || rgb.height() == 0)
        throw JpegError(JERR_EMPTY_IMAGE);
    jpeg_compress_struct cinfo;
    ErrorManager err;
    installErrorManager(err);
    cinfo.err = &err.pub;
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    const bool ok = compress(cinfo, err, rgb, quality, &out, &outSize);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes;
    if (ok)
        bytes = QByteArray(reinterpret_cast<const char *>(out), qsizetype(outSize));
    std::free(out);
    if (!ok)
        throw JpegError(err.code);
    return bytes;
}

// One decompression with the library's own error codes thrown.
static QImage decompressOrThrow(const QByteArray &bytes, QSize visible, QSize cover, QSize &size)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    installErrorManager(err);
    cinfo.err = &err.pub;
    QImage image;
    std::vector<unsigned char> cmykRow;
    const bool ok = decompress(cinfo, err, bytes, visible, cover, image, size, cmykRow);
    jpeg_destroy_decompress(&cinfo);
    if (!ok)
        throw JpegError(err.code);
    return image;
}

QImage decode(const QByteArray &bytes, QSize visible, QSize *fullSize)
{
    QSize size;
    QImage image = decompressOrThrow(bytes, visible, QSize(), size);
    if (visible.isValid() && !visible.isEmpty())
        image = image.copy(QRect(QPoint(0, 0), visible.boundedTo(image.size())));
    if (fullSize)
        *fullSize = size;
    return image;
}

QImage decodeCovering(const QByteArray &bytes, QSize cover)
{
    QSize size;
    return decompressOrThrow(bytes, QSize(), cover, size);
}

} // namespace Jpeg
