#pragma once

#include "data/DatabaseError.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

// Text the database can hold. Its text columns are Windows-1252: a
// character outside the code page (an emoji, "Ł", a Chinese character)
// makes Firebird fail the whole statement. Every typed text is checked here
// before any SQL, so that such a character is refused with a sentence
// naming the field, never a failed statement; the binding of every
// statement checks again, as the last guard for pasted text and callers to
// come.
namespace StorableText {

// Whether the database's character set holds every character of the text.
bool fits(const QString &text);

// Whether a text typed into a field may be stored: it fits, and holds no
// control character (NUL, ESC, …), but the line breaks of a field of lines.
bool typeable(const QString &text, bool lines = false);

// A typed field: as its form labels it, what it holds, whether it takes
// line breaks.
struct Field
{
    QString label;
    QString text;
    bool lines = false;
};

// "Há caracteres que não podem ser gravados (como emojis) em: Nome, Obs."
// for the fields whose text is not typeable(); empty when all are.
QString refusal(const QList<Field> &fields);

// Throws Unstorable when a value is a text that does not fit.
void require(const QVariant &value);

} // namespace StorableText

// Thrown before any SQL when a value to be bound is a text the database
// cannot hold; nothing was sent, so the connection is as good as before.
class UnstorableText : public DatabaseError
{
public:
    UnstorableText();
};
