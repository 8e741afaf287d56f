#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

// Named parameters of an SQL text (":name"), turned into positional ones.
// The driver's own emulation binds a misspelt or differently cased name as
// NULL without a word; doing it here lets every placeholder be checked.
struct SqlParameters
{
    QString positionalSql;   // the text with each placeholder replaced by "?"
    QStringList names;       // upper-cased, in order of appearance, repeats kept

    // Names in first-appearance order without repeats.
    QStringList distinctNames() const;
};

// Placeholders inside string literals, quoted identifiers and comments are
// left alone.
SqlParameters parseSqlParameters(const QString &sql);

// A value to bind, or the SQL null of its type when it is absent (an empty
// text or picture, an invalid time, no key).
template<typename T>
QVariant valueOrNull(const T &value, bool present)
{
    return present ? QVariant::fromValue(value) : QVariant(QMetaType::fromType<T>());
}
