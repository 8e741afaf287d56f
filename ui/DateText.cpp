#include "ui/DateText.h"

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
        if (okDay && okMonth && okYear && parts.at(2).trimmed().size() == 4 && date.isValid())
            return date;
    }
    throw std::runtime_error(u"'%1' não é uma data válida"_s.arg(text).toStdString());
}

QString format(const QDate &date)
{
    return date.toString(u"dd/MM/yyyy"_s);
}

} // namespace DateText
