/*
 * Converts between UTF-16 text and single bytes through one table for 0x80..0x9F, which decode
 * indexes directly and the other functions search backwards through byteFor.
 */
#include "data/Windows1252.h"

namespace {

// The characters at 0x80..0x9F.
constexpr char16_t high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte for a character, or -1.
int byteFor(char16_t u)
{
    // Outside 0x80..0x9F a byte equals its character. Inside that range only a value listed in the
    // table is found, so U+0081 gives 0x81 but U+0080 gives -1.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i)
        if (high[i] == u)
            return 0x80 + i;
    return -1;
}

} // namespace

namespace Windows1252 {

QString decode(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (char c : bytes) {
        const uchar b = uchar(c);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t(b));
    }
    return text;
}

bool encode(const QString &text, QByteArray *out)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *p = bytes.data();
    for (QChar c : text) {
        const int b = byteFor(c.unicode());
        if (b < 0)
            return false;
        *p++ = char(b);
    }
    *out = bytes;
    return true;
}

QByteArray encodeLossy(const QString &text, char replacement)
{
    // One byte for each UTF-16 unit, so a character outside the basic plane, stored as two units,
    // becomes two replacement bytes.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *p = bytes.data();
    for (QChar c : text) {
        const int b = byteFor(c.unicode());
        *p++ = b < 0 ? replacement : char(b);
    }
    return bytes;
}

bool fits(const QString &text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // byteFor accepts the C1 controls held in the table, so they need a test of their own.
        if ((u >= 0x80 && u < 0xA0) || byteFor(u) < 0)
            return false;
    }
    return true;
}

} // namespace Windows1252
