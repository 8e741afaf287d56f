#include "data/StorableText.h"

#include "data/Windows1252.h"

using namespace Qt::StringLiterals;

namespace StorableText {

bool fits(const QString &text)
{
    return Windows1252::fits(text);
}

QString refusal(const QList<std::pair<QString, QString>> &fields)
{
    QStringList labels;
    for (const auto &[label, text] : fields)
        if (!fits(text))
            labels.append(label);
    if (labels.isEmpty())
        return QString();
    return u"Há caracteres que não podem ser gravados (como emojis) em: %1."_s.arg(labels.join(u", "_s));
}

void require(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString && !fits(value.toString()))
        throw UnstorableText();
}

} // namespace StorableText

UnstorableText::UnstorableText()
    : DatabaseError(u"Há caracteres que não podem ser gravados (como emojis)."_s, -802)
{
}
