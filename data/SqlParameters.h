#pragma once

#include <QString>
#include <QStringList>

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
