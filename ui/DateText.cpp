/*
 * Converts between typed text, dates and display text, day first; forDisplay() chooses the format
 * by the type the value holds and passes other types through unchanged.
 */
#include "ui/DateText.h"

#include <QDateTime>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace DateText {

QDate parse(const QString &text)
{
    const QStringList parts = text.split(u'/');
    if (parts.size() == 3) {
        bool okDay = false, okMonth = false, okYear = false;
        const int day = parts.at(0).trimmed().toInt(&okDay);
        const int month = parts.at(1).trimmed().toInt(&okMonth);
        const int year = parts.at(2).trimmed().toInt(&okYear);
        const QDate date(year, month, day);
        // The year must have four characters: " 5/3/2024" is accepted, "5/3/24" is not. QDate's
        // own check refuses 31/02/2024.
        if (okDay && okMonth && okYear && parts.at(2).trimmed().size() == 4 && date.isValid())
            return date;
    }
    // The message is stored as UTF-8, so whoever shows what() must decode it as such.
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
