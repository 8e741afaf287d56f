#include "data/VisitStatistics.h"

#include "data/FDConnection.h"
#include "data/DatabaseError.h"
#include "data/DatabaseFeatures.h"
#include "data/FDQuery.h"
#include "data/StoredProc.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <exception>
#include <thread>

using namespace Qt::StringLiterals;

namespace VisitStatistics {

namespace {

// The conditions of the period and filters on VISITAS V; the values are
// bound by setFilter().
QString whereClause(const Filter &filter)
{
    QString where = u"WHERE V.DATA_VISITA >= :INICIO AND V.DATA_VISITA <= :FIM"_s;
    if (!filter.place.isNull())
        where += u" AND V.ID_LOCAL_VISITADO = :LOCAL"_s;
    if (!filter.gatehouse.isEmpty())
        where += u" AND V.PORTARIA = :PORTARIA"_s;
    return where;
}

void setFilter(FDQuery &q, const Filter &filter)
{
    q.setParam(u"INICIO"_s, filter.first);
    q.setParam(u"FIM"_s, filter.last);
    if (!filter.place.isNull())
        q.setParam(u"LOCAL"_s, filter.place);
    if (!filter.gatehouse.isEmpty())
        q.setParam(u"PORTARIA"_s, filter.gatehouse);
}

// The visits of :DESDE to :FIM in groups of one day, hour of entry, place
// and gatehouse, with their stays by bucket, as ESTATISTICAS_GRUPOS_PERIODO
// counts them. This copy of its grouping and stay rule serves only a
// database without that procedure (upgrade step 0042), where it must keep
// giving the same figures as before.
QStringList visitGroupsWithoutTheProcedureSql()
{
    // A visit's stay in seconds, null when it is not known. The leaving
    // text is cast only once it reads as a time, so no text makes the query
    // fail. The desk writes HH:MM:SS, tried first with the cheaper pattern;
    // other forms (one-digit hour, no seconds, blanks around) with the full
    // one.
    const QString staySeconds =
        u"CASE WHEN V.CRACHA > 0 AND V.HORA_VISITA IS NOT NULL"_s
        u" AND (V.HORA_SAIDA SIMILAR TO '[0-2][0-9]:[0-5][0-9]:[0-5][0-9]' AND V.HORA_SAIDA < '24'"_s
        u" OR TRIM(V.HORA_SAIDA) SIMILAR TO '([01]?[0-9]|2[0-3]):[0-5][0-9](:[0-5][0-9])?')"_s
        u" THEN NULLIF(MAXVALUE(DATEDIFF(SECOND FROM V.HORA_VISITA"_s
        u" TO CAST(TRIM(V.HORA_SAIDA) AS TIME)), -1), -1) END"_s;
    QStringList buckets;
    for (size_t b = 0; b < stayBucketStarts.size(); ++b) {
        const int from = stayBucketStarts.at(b) * 60;
        if (b + 1 < stayBucketStarts.size())
            buckets.append(u"SUM(IIF(S >= %1 AND S < %2, 1, 0)) AS F%3"_s.arg(from).arg(stayBucketStarts.at(b + 1) * 60).arg(b));
        else
            buckets.append(u"SUM(IIF(S >= %1, 1, 0)) AS F%2"_s.arg(from).arg(b));
    }
    // The stay is worked out in a union's branch so that the engine computes
    // it once per visit: an expression of a plain derived table is computed
    // again at every use.
    return {u"  SELECT DIA, HORA, ID_LOCAL, PORTARIA, COUNT(*) AS VISITAS, "_s + buckets.join(u", "_s) + u","_s,
            u"    SUM(S) AS SEGUNDOS, COUNT(S) AS PERMANENCIAS"_s,
            u"  FROM (SELECT V.DATA_VISITA AS DIA, EXTRACT(HOUR FROM V.HORA_VISITA) AS HORA,"_s,
            u"          V.ID_LOCAL_VISITADO AS ID_LOCAL, V.PORTARIA, "_s + staySeconds + u" AS S"_s,
            u"        FROM VISITAS V WHERE V.DATA_VISITA >= :DESDE AND V.DATA_VISITA <= :FIM"_s,
            u"        UNION ALL SELECT NULL, NULL, NULL, NULL, NULL FROM RDB$DATABASE WHERE 1 = 0) X"_s,
            u"  GROUP BY DIA, HORA, ID_LOCAL, PORTARIA"_s};
}

// The groups of the period: one reading gives every chart, and the
// gatehouses of the period whatever the filters, which are applied to
// these groups. The days up to :ATE come counted ahead from
// ESTATISTICAS_GRUPOS (when `counted`); the visits from :DESDE to :FIM are
// counted at this reading, by ESTATISTICAS_GRUPOS_PERIODO when the database
// has it (`inDatabase`).
QStringList groupsSql(bool counted, bool inDatabase)
{
    const QString columns = u"DIA, HORA, ID_LOCAL, PORTARIA, VISITAS, F0, F1, F2, F3, F4, F5, SEGUNDOS, PERMANENCIAS"_s;
    QStringList sql{u"SELECT G.*, L.LOCALIDADE FROM ("_s};
    if (counted)
        sql << u"  SELECT "_s + columns << u"  FROM ESTATISTICAS_GRUPOS WHERE DIA >= :INICIO AND DIA <= :ATE"_s
            << u"  UNION ALL"_s;
    if (inDatabase)
        sql << u"  SELECT "_s + columns + u" FROM ESTATISTICAS_GRUPOS_PERIODO(:DESDE, :FIM)"_s;
    else
        sql << visitGroupsWithoutTheProcedureSql();
    sql << u") G LEFT JOIN LOCALIDADES L ON L.ID = G.ID_LOCAL"_s;
    return sql;
}

// Distinct visitors, and of them those with no visit before the period
// (an index of VISITAS leads by document and date); or the distinct
// visitors alone, when the first visits come from the counted days.
QStringList visitorsSql(const Filter &filter, bool firstVisits)
{
    if (!firstVisits)
        return {u"SELECT COUNT(DISTINCT V.CPF) AS VISITANTES, 0 AS NOVOS FROM VISITAS V "_s + whereClause(filter)};
    return {u"SELECT COUNT(*) AS VISITANTES,"_s,
            u"  SUM(IIF(NOT EXISTS (SELECT 1 FROM VISITAS E WHERE E.CPF = D.CPF AND E.DATA_VISITA < :INICIO),"_s,
            u"      1, 0)) AS NOVOS"_s,
            u"FROM (SELECT DISTINCT V.CPF FROM VISITAS V "_s + whereClause(filter) + u") D"_s};
}

// The visitors whose first visit ever is in the period, every place and
// gatehouse: those of the days counted ahead, up to :ATE, and those whose
// first visit is from :DESDE on.
QStringList firstVisitsSql()
{
    return {u"SELECT (SELECT COALESCE(SUM(NOVOS), 0) FROM ESTATISTICAS_DIAS WHERE DIA >= :INICIO AND DIA <= :ATE)"_s,
            u"  + (SELECT COUNT(*) FROM (SELECT DISTINCT V.CPF FROM VISITAS V"_s,
            u"                           WHERE V.DATA_VISITA >= :DESDE AND V.DATA_VISITA <= :FIM) D"_s,
            u"     WHERE NOT EXISTS (SELECT 1 FROM VISITAS E WHERE E.CPF = D.CPF AND E.DATA_VISITA < :DESDE)) AS NOVOS"_s,
            u"FROM RDB$DATABASE"_s};
}

struct Visitors
{
    int visitors = 0;
    int firstVisits = 0;
};

Visitors readVisitors(FDConnection &connection, const Filter &filter, bool firstVisits)
{
    FDQuery q(&connection, visitorsSql(filter, firstVisits));
    setFilter(q, filter);
    q.open();
    return {q.value(0, u"VISITANTES"_s).toInt(), q.value(0, u"NOVOS"_s).toInt()};
}

// Counts ahead the period's days not counted yet (ESTATISTICAS_PREPARAR)
// and answers the last day that may be read counted; invalid when they
// cannot be used: another station counting the same days at the same
// moment, or a database without them. The figures are then counted from
// the visits alone, as they would be without them.
QDate countAhead(FDConnection &connection, const Filter &filter)
{
    if (!connection.features().countedStatistics())
        return QDate();
    StoredProc count(&connection, u"ESTATISTICAS_PREPARAR"_s,
                     {{u"INICIO"_s}, {u"FIM"_s}, {u"ATE"_s, StoredProc::Direction::Output}});
    count.setParam(u"INICIO"_s, filter.first);
    count.setParam(u"FIM"_s, filter.last);
    try {
        count.execProc();
    } catch (const DatabaseError &e) {
        // Another transaction counting the same days (-803: a day both wrote).
        if (!e.isConcurrentWrite() && e.sqlCode() != -803)
            throw;
        qWarning("statistics: the days counted ahead were not used: %s", qPrintable(e.message()));
        return QDate();
    }
    return count.param(u"ATE"_s).toDate();
}

QList<PeriodBar> emptyBars(const QDate &first, const QDate &last, Grouping grouping)
{
    QList<PeriodBar> bars;
    QDate day = first;
    while (day.isValid() && day <= last) {
        QDate end = day;
        if (grouping == Grouping::Week)
            end = day.addDays(7 - day.dayOfWeek());
        else if (grouping == Grouping::Month)
            end = QDate(day.year(), day.month(), day.daysInMonth());
        end = std::min(end, last);
        bars.append({day, end, 0});
        day = end.addDays(1);
    }
    return bars;
}

} // namespace

Grouping groupingFor(const QDate &first, const QDate &last)
{
    const qint64 days = first.daysTo(last) + 1;
    if (days > 731)
        return Grouping::Month;
    if (days > 92)
        return Grouping::Week;
    return Grouping::Day;
}

int Result::averageStayMinutes() const
{
    return stays > 0 ? int(staySeconds / stays / 60) : -1;
}

QString stayText(int minutes)
{
    if (minutes < 0)
        return u"-"_s;
    return u"%1 h %2 min"_s.arg(minutes / 60).arg(minutes % 60, 2, 10, QChar(u'0'));
}

QTime leavingTime(const QString &text)
{
    static const QRegularExpression pattern(u"^([01]?[0-9]|2[0-3]):([0-5][0-9])(?::([0-5][0-9]))?$"_s);
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return QTime();
    return QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
}

Result aggregate(const Filter &filter, const QList<GroupRow> &rows, const QList<std::pair<int, QString>> &allPlaces)
{
    Result r;
    r.grouping = groupingFor(filter.first, filter.last);
    r.byPeriod = emptyBars(filter.first, filter.last, r.grouping);
    QMap<QDate, int> perDay;
    QHash<int, PlaceBar> places;
    for (const GroupRow &row : rows) {
        if (!row.gatehouse.isEmpty() && !r.gatehouses.contains(row.gatehouse))
            r.gatehouses.append(row.gatehouse);
        if (!filter.place.isNull() && row.placeId != filter.place.toInt())
            continue;
        if (!filter.gatehouse.isEmpty() && row.gatehouse != filter.gatehouse)
            continue;
        r.visits += row.visits;
        perDay[row.day] += row.visits;
        r.byWeekday[size_t(row.day.dayOfWeek() - 1)] += row.visits;
        if (!row.hour.isNull() && row.hour.toInt() >= 0 && row.hour.toInt() < 24)
            r.byHour[size_t(row.hour.toInt())] += row.visits;
        for (size_t b = 0; b < r.byStay.size(); ++b)
            r.byStay[b] += row.byStay[b];
        r.staySeconds += row.staySeconds;
        r.stays += row.stays;
        PlaceBar &bar = places[row.placeId];
        // A visit may keep the code of a place deleted since.
        bar.place = row.place.isNull() ? u"Local %1"_s.arg(row.placeId) : row.place.toString();
        bar.visits += row.visits;
    }
    for (PeriodBar &bar : r.byPeriod)
        for (auto it = perDay.lowerBound(bar.first); it != perDay.end() && it.key() <= bar.last; ++it)
            bar.visits += it.value();

    r.gatehouses.sort(Qt::CaseInsensitive);
    QList<PlaceBar> ranked = places.values();
    std::sort(ranked.begin(), ranked.end(), [](const PlaceBar &a, const PlaceBar &b) {
        if (a.visits != b.visits)
            return a.visits > b.visits;
        return a.place.localeAwareCompare(b.place) < 0;
    });
    if (ranked.isEmpty()) {
        // Nothing counted: the places that could have been, at 0.
        for (const auto &[id, name] : allPlaces)
            if (filter.place.isNull() || id == filter.place.toInt())
                ranked.append({name, 0});
    }
    r.places = ranked.mid(0, topPlaces);
    if (ranked.size() > topPlaces) {
        PlaceBar others{u"Outros"_s, 0};
        for (qsizetype i = topPlaces; i < ranked.size(); ++i)
            others.visits += ranked.at(i).visits;
        r.places.append(others);
    }
    return r;
}

Result read(FDConnection &connection, const Filter &filter)
{
    if (filter.first > filter.last)
        return aggregate(filter, {}, {});

    // The distinct visitors take longer than the rest together: they are
    // counted at the same time, over a connection of their own. The first
    // visits of every place and gatehouse come from the days counted ahead.
    const bool firstFromCountedDays = connection.features().countedStatistics() && filter.place.isNull()
                                      && filter.gatehouse.isEmpty();
    Visitors visitors;
    std::exception_ptr visitorsFailure;
    const FDConnection::Settings settings = connection.settings();
    std::thread visitorsThread([&] {
        try {
            FDConnection own;
            own.setSettings(settings);
            visitors = readVisitors(own, filter, !firstFromCountedDays);
        } catch (...) {
            visitorsFailure = std::current_exception();
        }
    });
    struct Join
    {
        std::thread &t;
        ~Join()
        {
            if (t.joinable())
                t.join();
        }
    } join{visitorsThread};

    const QDate countedUntil = countAhead(connection, filter);
    const bool counted = countedUntil.isValid();
    const QDate from = counted ? std::max(filter.first, countedUntil.addDays(1)) : filter.first;
    FDQuery groups(&connection, groupsSql(counted, connection.features().periodGroups()));
    if (counted) {
        groups.setParam(u"INICIO"_s, filter.first);
        groups.setParam(u"ATE"_s, countedUntil);
    }
    groups.setParam(u"DESDE"_s, from);
    groups.setParam(u"FIM"_s, filter.last);
    groups.open();
    QList<GroupRow> rows;
    rows.reserve(groups.recordCount());
    for (int row = 0; row < groups.recordCount(); ++row) {
        GroupRow g;
        g.day = groups.value(row, u"DIA"_s).toDate();
        g.hour = groups.value(row, u"HORA"_s);
        g.placeId = groups.value(row, u"ID_LOCAL"_s).toInt();
        g.place = groups.value(row, u"LOCALIDADE"_s);
        g.gatehouse = groups.value(row, u"PORTARIA"_s).toString();
        g.visits = groups.value(row, u"VISITAS"_s).toInt();
        for (size_t b = 0; b < g.byStay.size(); ++b)
            g.byStay[b] = groups.value(row, u"F%1"_s.arg(b)).toInt();
        g.staySeconds = groups.value(row, u"SEGUNDOS"_s).toLongLong();
        g.stays = groups.value(row, u"PERMANENCIAS"_s).toInt();
        rows.append(g);
    }
    groups.close();
    // The places are listed only for a period without visits.
    const bool anyVisit = std::any_of(rows.cbegin(), rows.cend(), [&](const GroupRow &g) {
        return (filter.place.isNull() || g.placeId == filter.place.toInt())
               && (filter.gatehouse.isEmpty() || g.gatehouse == filter.gatehouse);
    });
    Result r = aggregate(filter, rows, anyVisit ? QList<std::pair<int, QString>>() : placesList(connection));

    if (firstFromCountedDays) {
        if (counted) {
            FDQuery first(&connection, firstVisitsSql());
            first.setParam(u"INICIO"_s, filter.first);
            first.setParam(u"ATE"_s, countedUntil);
            first.setParam(u"DESDE"_s, from);
            first.setParam(u"FIM"_s, filter.last);
            first.open();
            r.firstVisits = first.value(0, u"NOVOS"_s).toInt();
        } else {
            r.firstVisits = readVisitors(connection, filter, true).firstVisits;
        }
    }

    visitorsThread.join();
    if (visitorsFailure)
        std::rethrow_exception(visitorsFailure);
    r.visitors = visitors.visitors;
    if (!firstFromCountedDays)
        r.firstVisits = visitors.firstVisits;
    return r;
}

QList<std::pair<int, QString>> placesList(FDConnection &connection)
{
    FDQuery q(&connection, {u"SELECT ID, LOCALIDADE FROM LOCALIDADES WHERE ID IS NOT NULL ORDER BY LOCALIDADE, ID"_s});
    q.open();
    QList<std::pair<int, QString>> out;
    for (int row = 0; row < q.recordCount(); ++row)
        out.append({q.value(row, u"ID"_s).toInt(), q.value(row, u"LOCALIDADE"_s).toString()});
    return out;
}

void forEachVisit(FDConnection &connection, const Filter &filter,
                  const std::function<void(const QSqlRecord &visit)> &visit)
{
    FDQuery q(&connection,
              {u"SELECT V.CPF, V.VISITADO, V.DATA_VISITA, V.HORA_VISITA, V.HORA_SAIDA, V.PORTARIA, V.LIBERADO_POR,"_s,
               u"V.ID_LOCAL_VISITADO, P.TIPO, P.VECTO_INTEGRACAO, P.NOME, P.EMPRESA, P.OBS, L.LOCALIDADE"_s,
               u"FROM VISITAS V LEFT JOIN VISITANTES P ON P.CPF = V.CPF"_s,
               u"LEFT JOIN LOCALIDADES L ON L.ID = V.ID_LOCAL_VISITADO"_s, whereClause(filter),
               u"ORDER BY V.DATA_VISITA, V.HORA_VISITA"_s});
    setFilter(q, filter);
    q.forEachRow(visit);
}

} // namespace VisitStatistics
