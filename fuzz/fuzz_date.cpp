// The date boxes hand their text to the conversion: any text either gives a
// calendar date that writes back as the same date, or the conversion error.

#include "ui/DateText.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QDate date;
    try {
        date = DateText::parse(text);
    } catch (const std::runtime_error &) {
        return 0;
    }
    if (!date.isValid() || DateText::parse(DateText::format(date)) != date)
        abort();
    return 0;
}
