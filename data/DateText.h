#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

// Dates as the station writes them: dd/mm/yyyy. A day or month typed with
// one digit may stand with a blank; anything that is no calendar date is a
// conversion error, thrown with its text.
namespace DateText {
QDate parse(const QString &text);
QString format(const QDate &date);
QString formatTime(const QTime &time);   // hh:mm:ss
// Dates, times and timestamps as text in the station's formats; any
// other value as it is.
QVariant forDisplay(const QVariant &value);
} // namespace DateText
