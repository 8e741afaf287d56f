#include "data/NameSearch.h"

#include "data/FDQuery.h"
#include "data/Windows1252.h"

using namespace Qt::StringLiterals;

namespace {

// The columns the search window shows and uses, in the order it expects.
const QStringList columns{u"CPF"_s, u"NOME"_s, u"EMPRESA"_s, u"TELEFONE"_s, u"RG"_s,
                          u"ID_LOCAL_VISITADO"_s, u"VISITADO"_s, u"URL_FOTO"_s,
                          u"FOTO"_s, u"OBS"_s, u"TIPO"_s, u"VECTO_INTEGRACAO"_s};

// How many visitors of a trigram are counted at most when the trigrams of
// a pattern are compared: enough to tell a rare piece from a common one,
// few enough that counting a piece every name has stays cheap.
constexpr int countLimit = 8192;
// How many of a long pattern's trigrams are counted: spread over the
// pattern, the rarest of them is rare enough.
constexpr int trigramsCounted = 8;

// Walking the index in its own order hands the first rows over at once,
// however many visitors share the trigram. The plan is given: the
// optimizer, knowing nothing of how rare a trigram is, may read every
// visitor first.
QStringList indexSql()
{
    QStringList select;
    for (const QString &c : columns)
        select.append(u"V."_s + c);
    return {u"select "_s + select.join(u", "_s),
            u"from NOME_TRIGRAMAS T join VISITANTES V on V.CPF = T.CPF"_s,
            u"where T.TRIGRAMA = :TRIGRAMA and V.NOME like :pNome"_s,
            u"plan join (T order PK_NOME_TRIGRAMAS, V index (PK_VISITANTES))"_s,
            u"order by T.TRIGRAMA, T.CPF"_s};
}

bool indexComplete(FDQuery &probe)
{
    // The building of the index for an existing database marks the table
    // when it has written every visitor; a database without the table, or
    // with the building under way, is read in full.
    probe.setSql({u"select count(*) from RDB$RELATIONS"_s,
                  u"where RDB$RELATION_NAME = 'NOME_TRIGRAMAS' and RDB$DESCRIPTION is not null"_s});
    probe.open();
    const bool complete = probe.value(0, probe.fieldNames().value(0)).toInt() > 0;
    probe.close();
    return complete;
}

// The least common of the trigrams, each counted up to countLimit, in one
// statement.
QString rarest(FDQuery &probe, const QStringList &candidates)
{
    QStringList counted;
    const qsizetype n = candidates.size();
    for (qsizetype i = 0; i < qMin<qsizetype>(n, trigramsCounted); ++i)
        counted.append(candidates.at(n <= trigramsCounted ? i : i * (n - 1) / (trigramsCounted - 1)));
    QStringList sql{u"select"_s};
    for (qsizetype i = 0; i < counted.size(); ++i)
        sql.append(u"(select count(*) from (select first %1 1 as X from NOME_TRIGRAMAS"
                   u" where TRIGRAMA = :T%2 order by TRIGRAMA, CPF))%3"_s
                       .arg(countLimit).arg(i).arg(i + 1 < counted.size() ? u","_s : QString()));
    sql.append(u"from RDB$DATABASE"_s);
    probe.setSql(sql);
    for (qsizetype i = 0; i < counted.size(); ++i)
        probe.setParam(int(i), counted.at(i));
    probe.open();
    const QStringList fields = probe.fieldNames();
    QString best;
    int bestCount = 0;
    for (qsizetype i = 0; i < counted.size(); ++i) {
        const int count = probe.value(0, fields.at(i)).toInt();
        if (best.isEmpty() || count < bestCount) {
            best = counted.at(i);
            bestCount = count;
        }
    }
    probe.close();
    return best;
}

} // namespace

namespace NameSearch {

QStringList scanSql()
{
    return {u"select CPF, NOME, EMPRESA, TELEFONE, RG, "_s,
            u"ID_LOCAL_VISITADO, VISITADO, URL_FOTO,"_s,
            u"FOTO, OBS, TIPO, VECTO_INTEGRACAO"_s,
            u"from VISITANTES"_s,
            u"where NOME like :pNome"_s};
}

QStringList literalRuns(const QString &pattern)
{
    QStringList runs;
    QString run;
    for (const QChar c : pattern) {
        if (c == u'%' || c == u'_') {
            if (!run.isEmpty())
                runs.append(run);
            run.clear();
        } else {
            run.append(c);
        }
    }
    if (!run.isEmpty())
        runs.append(run);
    return runs;
}

QStringList trigrams(const QString &pattern)
{
    QStringList found;
    for (const QString &run : literalRuns(pattern))
        for (qsizetype i = 0; i + 3 <= run.size(); ++i) {
            const QString piece = run.mid(i, 3);
            if (!found.contains(piece))
                found.append(piece);
        }
    return found;
}

QString open(FDQuery &results, FDQuery &probe, const QString &pattern)
{
    results.close();
    // Text the code page cannot hold is refused by the scan's LIKE, as
    // it always was.
    const QStringList pieces = Windows1252::fits(pattern) ? trigrams(pattern) : QStringList();
    QString chosen;
    if (!pieces.isEmpty() && indexComplete(probe))
        chosen = rarest(probe, pieces);
    if (chosen.isEmpty()) {
        results.setSql(scanSql());
    } else {
        results.setSql(indexSql());
        results.setParam(u"TRIGRAMA"_s, chosen);
    }
    results.setParam(u"pNome"_s, pattern);
    results.open();
    return chosen;
}

} // namespace NameSearch
