#include "data/NameSearch.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/LicensePlate.h"
#include "data/Windows1252.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The columns the search window shows and uses, in the order it expects.
const QStringList columns{u"CPF"_s, u"NOME"_s, u"EMPRESA"_s, u"TELEFONE"_s, u"RG"_s,
                          u"ID_LOCAL_VISITADO"_s, u"VISITADO"_s, u"URL_FOTO"_s,
                          u"FOTO"_s, u"OBS"_s, u"TIPO"_s, u"VECTO_INTEGRACAO"_s};

// How many visitors of each trigram of a pattern are read to tell which
// trigram is the rarest (see byRarity()).
constexpr int sampleSize = 64;

// How many more of the rarest trigrams a visitor must also have before
// the visitor's row is read. A visitor's trigrams lie side by side, so
// checking one is cheap next to reading the visitor.
constexpr int extraTrigrams = 2;

// Walking the index in its own order hands the first rows over at once,
// however many visitors share the trigram. The plan is given: the
// optimizer, knowing nothing of how rare a trigram is, may read every
// visitor first.
// Whether a visitor is restricted comes with the visitor's row, where the
// database keeps restrictions: a second statement for the documents of
// every batch would cost more than the rows themselves.
QString restrictionColumn(const QString &visitor)
{
    return u"(select 1 from RESTRICOES R where R.CPF = %1.CPF) as RESTRITO"_s.arg(visitor);
}

QStringList indexSql(int extra, bool withRestriction)
{
    QStringList select;
    for (const QString &c : columns)
        select.append(u"V."_s + c);
    if (withRestriction)
        select.append(restrictionColumn(u"V"_s));
    QStringList sql{u"select "_s + select.join(u", "_s),
                    u"from NOME_TRIGRAMAS T join VISITANTES V on V.CPF = T.CPF"_s,
                    u"where T.TRIGRAMA = :TRIGRAMA and V.NOME like :pNome"_s};
    for (int i = 1; i <= extra; ++i)
        sql.append(u"and exists (select 1 from NOME_TRIGRAMAS F%1 where F%1.TRIGRAMA = :TAMBEM%1 and F%1.CPF = T.CPF)"_s
                       .arg(i));
    sql.append(u"plan join (T order PK_NOME_TRIGRAMAS, V index (PK_VISITANTES))"_s);
    sql.append(u"order by T.TRIGRAMA, T.CPF"_s);
    return sql;
}

bool indexComplete(FDQuery &probe)
{
    if (!probe.connection()->features().nameIndex())
        return false;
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

// The trigrams, the rarest first, judged from the first visitors of each
// in document order, all in one statement: a trigram with fewer visitors
// than the sample is counted exactly, and of those with more, the sparser
// one reaches further into the documents for the same number of visitors.
// Counting every visitor of a common trigram would cost what the index
// saves. None when even the rarest is had by each of the first visitors:
// such a piece is in nearly every name, and reading the visitors in
// their own order gives the first rows sooner than going through it.
QStringList byRarity(FDQuery &probe, const QStringList &candidates)
{
    QStringList sql{u"select -1 as I, count(*) as N, max(CPF) as ULTIMO from (select first %1 CPF"
                    u" from VISITANTES order by CPF)"_s.arg(sampleSize)};
    for (qsizetype i = 0; i < candidates.size(); ++i)
        sql.append(u"union all select %1 as I, count(*) as N, max(CPF) as ULTIMO from (select first %2 CPF"
                   u" from NOME_TRIGRAMAS where TRIGRAMA = :T%1 order by TRIGRAMA, CPF)"_s
                       .arg(i).arg(sampleSize));
    probe.setSql(sql);
    for (qsizetype i = 0; i < candidates.size(); ++i)
        probe.setParam(int(i), candidates.at(i));
    probe.open();
    struct Sample
    {
        QString trigram;
        int count;
        QByteArray reach;
    };
    QList<Sample> samples;
    QByteArray everyone;
    for (int r = 0; r < probe.recordCount(); ++r) {
        const int i = probe.value(r, u"I"_s).toInt();
        // Documents compare as the database stores them: bytes of the code page.
        const QByteArray reach = Windows1252::encodeLossy(probe.value(r, u"ULTIMO"_s).toString());
        if (i < 0)
            everyone = reach;
        else
            samples.append({candidates.at(i), probe.value(r, u"N"_s).toInt(), reach});
    }
    probe.close();
    std::stable_sort(samples.begin(), samples.end(), [](const Sample &a, const Sample &b) {
        if (a.count != b.count)
            return a.count < b.count;
        return a.count == sampleSize && a.reach > b.reach;
    });
    if (samples.isEmpty() || (samples.first().count == sampleSize && samples.first().reach <= everyone))
        return {};
    QStringList ranked;
    for (const Sample &s : samples)
        ranked.append(s.trigram);
    return ranked;
}

} // namespace

namespace NameSearch {

QStringList scanSql(bool withRestriction)
{
    return {u"select CPF, NOME, EMPRESA, TELEFONE, RG, "_s,
            u"ID_LOCAL_VISITADO, VISITADO, URL_FOTO,"_s,
            withRestriction ? u"FOTO, OBS, TIPO, VECTO_INTEGRACAO, "_s + restrictionColumn(u"VISITANTES"_s)
                            : u"FOTO, OBS, TIPO, VECTO_INTEGRACAO"_s,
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
    const QStringList ranked = !pieces.isEmpty() && indexComplete(probe) ? byRarity(probe, pieces) : QStringList();
    const bool withRestriction = results.connection()->features().restrictions();
    if (ranked.isEmpty()) {
        results.setSql(scanSql(withRestriction));
    } else {
        const int extra = int(qMin<qsizetype>(extraTrigrams, ranked.size() - 1));
        results.setSql(indexSql(extra, withRestriction));
        results.setParam(u"TRIGRAMA"_s, ranked.first());
        for (int i = 1; i <= extra; ++i)
            results.setParam(u"TAMBEM%1"_s.arg(i), ranked.at(i));
    }
    results.setParam(u"pNome"_s, pattern);
    results.open();
    return ranked.value(0);
}

bool openByPlate(FDQuery &results, const QString &typed)
{
    results.close();
    const QStringList prefixes = LicensePlate::searchPrefixes(typed);
    if (prefixes.isEmpty())
        return false;
    QStringList select;
    for (const QString &c : columns)
        select.append(u"V."_s + c);
    if (results.connection()->features().restrictions())
        select.append(restrictionColumn(u"V"_s));
    QStringList conditions;
    for (qsizetype i = 0; i < prefixes.size(); ++i)
        conditions.append(u"PLACA starting with :PLACA%1"_s.arg(i));
    // The visits of the plate first, by its index; each of their visitors
    // then by document.
    results.setSql({u"select "_s + select.join(u", "_s),
                    u"from (select distinct CPF from VISITAS where "_s + conditions.join(u" or "_s) + u") P"_s,
                    u"join VISITANTES V on V.CPF = P.CPF"_s});
    for (qsizetype i = 0; i < prefixes.size(); ++i)
        results.setParam(u"PLACA%1"_s.arg(i), prefixes.at(i));
    results.open();
    return true;
}

} // namespace NameSearch
