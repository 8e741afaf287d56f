// The date boxes hand their text to the conversion: any text either gives a
// calendar date that writes back as the same date, or the conversion error.
// A date given is the one typed: day, month and year in digits only, with
// nothing but blanks around them, the year in four.

#include "data/DateText.h"

#include <QDate>
#include <QStringList>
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
    const QStringList parts = text.split(u'/');
    if (parts.size() != 3)
        abort();
    const int typed[3] = {date.day(), date.month(), date.year()};
    for (int i = 0; i < 3; ++i) {
        const QString digits = parts.at(i).trimmed();
        for (QChar c : digits)
            if (c < u'0' || c > u'9')
                abort();
        if (digits.isEmpty() || digits.toInt() != typed[i] || (i == 2 && digits.size() != 4))
            abort();
    }
    return 0;
}
