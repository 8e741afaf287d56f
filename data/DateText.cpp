/*
 * Turns the station's date text into values and values back into text. parse() is strict and
 * throws on anything it cannot take as a date, while forDisplay() picks the format by the value's
 * type and never refuses one.
 */
#include "data/DateText.h"

#include <QDateTime>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace DateText {

namespace {

// A part of the date as typed: digits only, blanks around them allowed.
int number(const QString &part, qsizetype minDigits, qsizetype maxDigits, bool *ok)
{
    // Outer blanks go, so " 5" is 5; a blank between digits fails the test below, and an empty
    // part fails minDigits. Comparing with 0 to 9 keeps out the digits of other scripts, which
    // QChar::isDigit() would accept.
    const QString digits = part.trimmed();
    *ok = digits.size() >= minDigits && digits.size() <= maxDigits
          && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return *ok ? digits.toInt() : 0;
}

} // namespace

QDate parse(const QString &text)
{
    // Empty parts are kept, so "1//2024" still has three and fails on its month.
    const QStringList parts = text.split(u'/');
    if (parts.size() == 3) {
        // Signs and years outside 0001-9999 are no date the station writes.
        bool okDay = false, okMonth = false, okYear = false;
        const int day = number(parts.at(0), 1, 2, &okDay);
        const int month = number(parts.at(1), 1, 2, &okMonth);
        const int year = number(parts.at(2), 4, 4, &okYear);
        // A rejected part arrives as 0, which merely makes the date invalid. isValid() also
        // catches what the digit tests let through, such as 31/02/2024.
        const QDate date(year, month, day);
        if (okDay && okMonth && okYear && date.isValid())
            return date;
    }
    throw std::runtime_error(u"'%1' não é uma data válida"_s.arg(text).toStdString());
}

QString format(const QDate &date)
{
    return date.toString(u"dd/MM/yyyy"_s);
}

QString formatTime(const QTime &time)
{
    return time.toString(u"HH:mm:ss"_s);
}

QVariant forDisplay(const QVariant &value)
{
    // A null QDate or QTime keeps its type and becomes empty text.
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return format(value.toDate());
    case QMetaType::QTime:
        return formatTime(value.toTime());
    case QMetaType::QDateTime:
        return QString(format(value.toDate()) + u' ' + formatTime(value.toTime()));
    default:
        return value;
    }
}

} // namespace DateText
