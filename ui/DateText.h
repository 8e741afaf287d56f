#pragma once

#include <QDate>
#include <QString>

// Dates as the station writes them: dd/mm/yyyy. A day or month typed with
// one digit may stand with a blank; anything that is no calendar date is a
// conversion error, thrown with its text.
namespace DateText {
QDate parse(const QString &text);
QString format(const QDate &date);
} // namespace DateText
