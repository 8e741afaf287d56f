// The document number typed at the desk is normalised before every lookup
// and every write: whatever is typed, the stored form must be the same
// text without "-", ".", "," and "/", and normalising it again changes
// nothing.

#include "data/DocumentNumber.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString typed = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString stored = DocumentNumber::normalised(typed);

    qsizetype next = 0;   // stored must be typed with only the separators taken out
    for (QChar c : typed) {
        const bool separator = c == u'-' || c == u'.' || c == u',' || c == u'/';
        if (separator)
            continue;
        if (next >= stored.size() || stored.at(next) != c)
            abort();
        ++next;
    }
    if (next != stored.size() || DocumentNumber::normalised(stored) != stored)
        abort();
    return 0;
}
