#include "web/QrCode.h"

#include <QtEndian>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <array>

namespace QrCode {

namespace {

// Size 0: one unit per module, with a quiet zone of four.
ZXing::BitMatrix matrixOf(const QString &text)
{
    return ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(4).encode(text.toStdString(), 0, 0);
}

quint32 crc32(const QByteArray &data)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : data)
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray bigEndian(quint32 value)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian(value, out.data());
    return out;
}

// A PNG chunk: its length, type, data and the CRC of type and data.
QByteArray chunk(const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type) + data;
    return bigEndian(quint32(data.size())) + typed + bigEndian(crc32(typed));
}

} // namespace

QByteArray png(const QString &text, int scale)
{
    const ZXing::BitMatrix matrix = matrixOf(text);
    const int width = matrix.width() * scale;
    const int height = matrix.height() * scale;
    const int rowBytes = (width + 7) / 8;
    // One bit a pixel, 1 white: each row its filter byte (none), then the
    // pixels from the left, the highest bit first.
    QByteArray raw;
    raw.reserve((rowBytes + 1) * height);
    for (int y = 0; y < height; ++y) {
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < width; ++x)
            if (!matrix.get(x / scale, y / scale))
                row[x / 8] = char(quint8(row.at(x / 8)) | (0x80 >> (x % 8)));
        raw += '\0' + row;
    }
    QByteArray header = bigEndian(quint32(width)) + bigEndian(quint32(height));
    header += char(1);   // bit depth
    header += char(0);   // greyscale
    header += QByteArray(3, '\0');   // deflate, adaptive filtering, no interlace
    // qCompress writes a zlib stream after four bytes of its own (the size).
    const QByteArray deflated = qCompress(raw, 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", deflated)
           + chunk("IEND", QByteArray());
}

} // namespace QrCode
