/*
 * Screens text in two strengths: typed fields are checked for control characters and then the code
 * page, values about to be bound for the code page alone.
 */
#include "data/StorableText.h"

#include "data/Windows1252.h"

using namespace Qt::StringLiterals;

namespace StorableText {

bool fits(const QString &text)
{
    return Windows1252::fits(text);
}

bool typeable(const QString &text, bool lines)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // DEL (0x7F) is refused with everything below 0x20, so a tab (0x09) fails even when lines
        // is true.
        if ((u < 0x20 || u == 0x7F) && !(lines && (u == u'\r' || u == u'\n')))
            return false;
    }
    return fits(text);
}

QString refusal(const QList<Field> &fields)
{
    QStringList labels;
    for (const Field &field : fields)
        if (!typeable(field.text, field.lines))
            labels.append(field.label);
    if (labels.isEmpty())
        return QString();
    return u"Há caracteres que não podem ser gravados (como emojis) em: %1."_s.arg(labels.join(u", "_s));
}

void require(const QVariant &value)
{
    // A value of another type, such as a number or a date, passes unexamined.
    if (value.typeId() == QMetaType::QString && !fits(value.toString()))
        throw UnstorableText();
}

} // namespace StorableText

UnstorableText::UnstorableText()
    : DatabaseError(u"Há caracteres que não podem ser gravados (como emojis)."_s, -802)
{
}
