/*
 * Looks up restricted documents through the caller's query and picks the reason out of the
 * database's own refusal. Both lookups ask kept() first and answer that nothing is restricted when
 * the connection's database lacks the feature, so their SQL does not run there. After a lookup the
 * query is left closed, ready for the next one.
 */
#include "data/AccessRestriction.h"

#include "data/DatabaseError.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"

using namespace Qt::StringLiterals;

namespace AccessRestriction {

bool kept(FDQuery &query)
{
    return query.connection()->features().restrictions();
}

std::optional<QString> reason(FDQuery &query, const QString &document)
{
    if (!kept(query))
        return std::nullopt;
    query.close();
    query.setParam(u"CPF"_s, document);
    query.open();
    query.first();
    // A row whose MOTIVO is null gives an empty string, not nullopt, so the document still counts
    // as restricted.
    std::optional<QString> found;
    if (!query.isEmpty())
        found = query.fieldByName(u"MOTIVO"_s).toString();
    query.close();
    return found;
}

QSet<QString> restrictedAmong(FDQuery &query, const QStringList &documents)
{
    // Firebird takes at most 1,500 values in one IN list.
    constexpr qsizetype group = 500;
    QSet<QString> restricted;
    if (!kept(query))
        return restricted;
    // For 1,200 documents the groups are 500, 500 and 200, the last with markers :D0 to :D199; an
    // empty list runs no query.
    for (qsizetype from = 0; from < documents.size(); from += group) {
        const QStringList some = documents.mid(from, group);
        QStringList marks;
        for (qsizetype i = 0; i < some.size(); ++i)
            marks.append(u":D%1"_s.arg(i));
        query.setSql({u"SELECT CPF FROM RESTRICOES WHERE CPF IN ("_s + marks.join(u", "_s) + u')'});
        for (qsizetype i = 0; i < some.size(); ++i)
            query.setParam(int(i), some.at(i));
        query.open();
        for (int row = 0; row < query.recordCount(); ++row)
            restricted.insert(query.value(row, u"CPF"_s).toString());
        query.close();
    }
    return restricted;
}

std::optional<QString> refusalReason(const DatabaseError &error)
{
    // The client joins the server's lines: the exception's name, then its
    // message ("ACESSO RESTRITO - " and the reason), then where it was
    // raised ("At procedure ...").
    static const QString exceptionName = u"E_ACESSO_RESTRITO"_s;
    static const QString prefix = u"ACESSO RESTRITO - "_s;
    static const QString place = u"At procedure '"_s;
    const QString &text = error.message();
    const qsizetype name = text.indexOf(exceptionName);
    if (name < 0)
        return std::nullopt;
    qsizetype start = text.indexOf(prefix, name + exceptionName.size());
    if (start < 0)
        return std::nullopt;
    start += prefix.size();
    // If the place is not in the text, end is -1, below start, and everything after the prefix is
    // the reason.
    const qsizetype end = text.lastIndexOf(place);
    if (end < start)
        return text.mid(start);
    // For "ACESSO RESTRITO - Furto - At procedure '..." this holds "Furto - ", and the loop takes
    // one separator off the end to leave "Furto".
    QString found = text.mid(start, end - start);
    for (const QString &separator : {u" - "_s, u"\n-"_s, u"\n"_s}) {
        if (found.endsWith(separator)) {
            found.chop(separator.size());
            break;
        }
    }
    return found;
}

} // namespace AccessRestriction
