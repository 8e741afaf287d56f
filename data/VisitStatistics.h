#pragma once

#include <QDate>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>

class FDConnection;

// The figures a manager asks of the visits of a period: how many, how many
// people and how many new, when they come, where to and for how long. The
// database counts (grouped queries, every value bound); what comes back is
// a row per day, hour, place and gatehouse that had visits, summed here
// into the figures and the charts' bars. Days at least two days past come
// counted ahead by the database (ESTATISTICAS_PREPARAR, kept true by the
// trigger VISITAS_ESTATISTICAS), the later ones are grouped at the reading,
// both by ESTATISTICAS_GRUPOS_PERIODO where the database has it; the
// distinct visitors are always read from the visits.
namespace VisitStatistics {

// A period of more than 92 days (both ends counted) is shown by calendar
// week, Monday to Sunday; of more than 731 days, by calendar month.
enum class Grouping { Day, Week, Month };
Grouping groupingFor(const QDate &first, const QDate &last);

struct Filter
{
    QDate first;
    QDate last;         // included
    QVariant place;     // LOCALIDADES.ID; null: every place
    QString gatehouse;  // empty: every gatehouse
};

// One bar of the visits by day, week or month: the days of the period it
// covers (a week or month cut by the period's ends covers only its part).
struct PeriodBar
{
    QDate first;
    QDate last;
    int visits = 0;
};

struct PlaceBar
{
    QString place;
    int visits = 0;
};

// The stay buckets, in minutes: [0, 15), [15, 30), [30, 60), [60, 120),
// [120, 240) and 240 or more.
inline constexpr std::array<int, 6> stayBucketStarts{0, 15, 30, 60, 120, 240};
inline constexpr int topPlaces = 10;

struct Result
{
    int visits = 0;
    int visitors = 0;        // distinct documents
    int firstVisits = 0;     // of those, the ones whose first visit ever is in the period
    int stays = 0;           // visits whose stay is known (see below)
    qint64 staySeconds = 0;  // their stays summed
    Grouping grouping = Grouping::Day;
    QList<PeriodBar> byPeriod;          // every day, week or month of the period, in order
    std::array<int, 24> byHour{};       // by the hour of entry, 00 to 23
    std::array<int, 7> byWeekday{};     // Monday first
    QList<PlaceBar> places;             // the most visited first, at most 10, then "Outros"
    std::array<int, 6> byStay{};        // by stayBucketStarts
    QStringList gatehouses;             // with visits in the period, whatever the filters

    // The average stay rounded down to whole minutes; -1 when no stay is known.
    int averageStayMinutes() const;
};

// A visit's stay is known when it had a badge (number above 0) and its
// leaving text is a time of day not earlier than its entry: the leaving
// time is text and may hold anything; such a visit is only left out of the
// stay figures. Throws DatabaseError.
Result read(FDConnection &connection, const Filter &filter);

// One row the database gives: the visits of a day, hour, place and
// gatehouse, their stays by bucket and the stays known.
struct GroupRow
{
    QDate day;
    QVariant hour;           // null when the entry's hour is not known
    int placeId = 0;
    QVariant place;          // the place's name; null for a place deleted since
    QString gatehouse;
    int visits = 0;
    std::array<int, 6> byStay{};
    qint64 staySeconds = 0;
    int stays = 0;
};

// The figures and bars of the period from the rows, without the visitors
// (read apart): the rows of other places and gatehouses than the filter's
// only name the gatehouses; with no visit counted, every place of
// `allPlaces` the filter lets in shows at 0.
Result aggregate(const Filter &filter, const QList<GroupRow> &rows,
                 const QList<std::pair<int, QString>> &allPlaces);

// "H h MM min", or "-" for none (minutes below 0).
QString stayText(int minutes);
// The leaving text read as a time of day, as the stay figures read it;
// invalid when it is none.
QTime leavingTime(const QString &text);

// The places of the filter's list, by name: ID and LOCALIDADE.
QList<std::pair<int, QString>> placesList(FDConnection &connection);

// The visits of the period and filters, in the period report's columns
// (CPF, VISITADO, DATA_VISITA, HORA_VISITA, HORA_SAIDA, PORTARIA,
// LIBERADO_POR, ID_LOCAL_VISITADO, TIPO, VECTO_INTEGRACAO, NOME, EMPRESA,
// OBS, LOCALIDADE; no photo), by date and time, handed over one at a time:
// the same visits the figures count, also those whose visitor or place row
// is missing.
void forEachVisit(FDConnection &connection, const Filter &filter,
                  const std::function<void(const QSqlRecord &visit)> &visit);

} // namespace VisitStatistics
