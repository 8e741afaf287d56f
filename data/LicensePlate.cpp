#include "data/LicensePlate.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace LicensePlate {

namespace {

// Upper-case, without the dash and the blanks a receptionist may type.
QString compact(const QString &typed)
{
    QString text = typed.trimmed().toUpper();
    text.remove(u'-');
    text.remove(u' ');
    return text;
}

bool isLetter(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The fifth character written the other way: a digit becomes its letter
// (0 -> A ... 9 -> J) and a letter A to J its digit; null otherwise.
QChar otherFifth(QChar c)
{
    if (isDigit(c))
        return QChar(u'A' + (c.unicode() - u'0'));
    if (c >= u'A' && c <= u'J')
        return QChar(u'0' + (c.unicode() - u'A'));
    return QChar();
}

// Whether the text could begin a plate of either form: three letters, a
// digit, a letter or digit, two digits.
bool canBegin(const QString &text)
{
    if (text.size() > length)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool ok = i < 3 ? isLetter(c) : i == 4 ? (isLetter(c) || isDigit(c)) : isDigit(c);
        if (!ok)
            return false;
    }
    return true;
}

// The text, and the same with its fifth character written the other way
// when it has one.
QStringList bothWays(const QString &text)
{
    const QChar other = text.size() >= 5 ? otherFifth(text.at(4)) : QChar();
    if (other.isNull())
        return {text};
    QString converted = text;
    converted[4] = other;
    return {text, converted};
}

} // namespace

QString invalidMessage()
{
    return u"Placa inválida: use AAA1A23 ou AAA-1234."_s;
}

QString stored(const QString &typed, bool *valid)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty()) {
        if (valid)
            *valid = true;
        return QString();
    }
    // The dash belongs only between the older plate's letters and digits.
    static const QRegularExpression form(u"^[A-Za-z]{3}(-?[0-9]{4}|[0-9][A-Za-z][0-9]{2})$"_s);
    const bool ok = form.match(trimmed).hasMatch();
    if (valid)
        *valid = ok;
    return ok ? compact(trimmed) : QString();
}

QStringList sameCar(const QString &plate)
{
    return bothWays(plate);
}

QStringList searchPrefixes(const QString &typed)
{
    const QString text = compact(typed);
    if (text.isEmpty() || !canBegin(text))
        return {};
    return bothWays(text);
}

} // namespace LicensePlate
