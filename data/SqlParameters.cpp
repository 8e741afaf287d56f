/*
 * Turns SQL with :NAME parameters into SQL with ? placeholders and lists the names in placeholder
 * order. parseSqlParameters() makes one pass from left to right, copying quoted text and comments
 * unchanged so that a colon inside them starts no parameter. distinctNames() keeps the first
 * occurrence of each name.
 */
#include "data/SqlParameters.h"

using namespace Qt::StringLiterals;

namespace {
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }
} // namespace

QStringList SqlParameters::distinctNames() const
{
    QStringList out;
    for (const QString &n : names)
        if (!out.contains(n))
            out.append(n);
    return out;
}

SqlParameters parseSqlParameters(const QString &sql)
{
    SqlParameters result;
    result.positionalSql.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"') {
            // Literal or quoted identifier; a doubled quote stays inside.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    // In 'a'':b' the doubled quote is skipped as a pair, so the literal goes on
                    // and :b stays text.
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // For an unclosed quote j ends at n; qMin keeps the copy within the string.
            const qsizetype end = qMin(j + 1, n);
            result.positionalSql += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            if (j < 0)
                j = n;
            result.positionalSql += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            qsizetype j = sql.indexOf(u"*/"_s, i + 2);
            j = j < 0 ? n : j + 2;
            result.positionalSql += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u':' && i + 1 < n && (sql.at(i + 1).isLetter() || sql.at(i + 1) == u'_')) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            // Each occurrence adds its own name and its own "?": "A = :id OR B = :ID" gives "A = ?
            // OR B = ?" with the names ID, ID.
            result.names.append(sql.mid(i + 1, j - i - 1).toUpper());
            result.positionalSql += u'?';
            i = j;
        } else {
            result.positionalSql += c;
            ++i;
        }
    }
    return result;
}
