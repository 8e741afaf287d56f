// The statistics of a period counted by the database, on real databases
// (embedded and through the server): a fixture whose every number is
// known, the filters, the empty period, the grouping by week and month at
// the period's ends, the leaving texts that are no time (on a day counted
// ahead and on the days counted at the reading), the past days counted
// ahead kept true by every later change of a visit, also by an import of
// past visits, two stations counting the same days at once, and a database
// of an older release.
#include "../support/DataFixture.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/Privacy.h"
#include "data/VisitStatistics.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <future>
#include <numeric>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;
using namespace VisitStatistics;

namespace {

struct Visit
{
    QString cpf;
    QDate date;
    QTime entry;
    int place;
    int badge;
    QVariant leaving;   // the text, or null
    QString gatehouse;
};

// Week of Monday 2 March 2026 to Sunday 15 March 2026, and around it.
const QList<Visit> fixture{
    {u"A"_s, {2026, 2, 20}, {9, 0}, 1, 1, u"09:30:00"_s, u"PORTARIA OESTE"_s},    // before the period
    {u"A"_s, {2026, 3, 1}, {9, 0}, 1, 2, u"09:30:00"_s, u"PORTARIA OESTE"_s},     // the day before
    {u"A"_s, {2026, 3, 2}, {8, 10}, 1, 5, u"08:20:00"_s, u"PORTARIA NORTE"_s},    // 10 min
    {u"B"_s, {2026, 3, 2}, {9, 0}, 2, 6, u"09:45:30"_s, u"PORTARIA NORTE"_s},     // 45.5 min
    {u"B"_s, {2026, 3, 4}, {14, 0}, 2, 7, u"16:30:00"_s, u"PORTARIA SUL"_s},      // 150 min
    {u"C"_s, {2026, 3, 7}, QTime(14, 59, 59), 3, 8, u"19:00:00"_s, u"PORTARIA SUL"_s},   // 240 min 1 s
    {u"D"_s, {2026, 3, 15}, {23, 30}, 2, 0, u"23:50:00"_s, u"PORTARIA LESTE"_s},  // no badge: no stay
    {u"E"_s, {2026, 3, 10}, {10, 0}, 4, 9, u"abc"_s, u"PORTARIA LESTE"_s},        // not a time
    {u"E"_s, {2026, 3, 11}, {11, 0}, 2, 10, u"10:00:00"_s, u"PORTARIA LESTE"_s},  // before the entry
    {u"A"_s, {2026, 3, 12}, {7, 0}, 1, 11, QVariant(), u"PORTARIA LESTE"_s},      // still inside
    {u"C"_s, {2026, 3, 13}, {12, 0}, 5, 12, u"12:15:00"_s, u"PORTARIA LESTE"_s},  // 15 min exactly
    {u"F"_s, {2026, 3, 16}, {9, 0}, 1, 13, u"09:10:00"_s, u"PORTARIA OESTE"_s},   // the day after
};

const Filter period{QDate(2026, 3, 2), QDate(2026, 3, 15), QVariant(), QString()};

QList<int> values(const QList<PeriodBar> &bars)
{
    QList<int> out;
    for (const PeriodBar &b : bars)
        out.append(b.visits);
    return out;
}

QStringList places(const Result &r)
{
    QStringList out;
    for (const PlaceBar &p : r.places)
        out.append(u"%1=%2"_s.arg(p.place).arg(p.visits));
    return out;
}

template <size_t N>
QList<int> list(const std::array<int, N> &a)
{
    return QList<int>(a.begin(), a.end());
}

} // namespace

class TestStatistics : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataFixture> m_data;

    FDConnection &connection() { return m_data->connection(); }

    bool start(const QString &beforeStep = QString())
    {
        m_data = std::make_unique<DataFixture>(DataFixture::accessOfRow(), beforeStep);
        if (!m_data->isValid()) {
            qWarning("%s", qPrintable(m_data->error()));
            return false;
        }
        return true;
    }

    void store(const QList<Visit> &visits)
    {
        for (const Visit &v : visits) {
            FDQuery q(&connection(),
                      {u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, VISITADO, DATA_VISITA, HORA_VISITA, CRACHA,"_s,
                       u"SITUACAO_CRACHA, HORA_SAIDA, PORTARIA, LIBERADO_POR) VALUES (:CPF, :LOCAL, 'SR. PRADO',"_s,
                       u":DATA, :HORA, :CRACHA, :SITUACAO, :SAIDA, :PORTARIA, 'ZELADOR')"_s});
            q.setParam(u"CPF"_s, v.cpf);
            q.setParam(u"LOCAL"_s, v.place);
            q.setParam(u"DATA"_s, v.date);
            q.setParam(u"HORA"_s, v.entry);
            q.setParam(u"CRACHA"_s, v.badge);
            q.setParam(u"SITUACAO"_s, v.leaving.isNull() ? u"ABERTO"_s : u"FECHADO"_s);
            q.setParam(u"SAIDA"_s, v.leaving.isNull() ? QVariant(QString()) : v.leaving);
            q.setParam(u"PORTARIA"_s, v.gatehouse);
            q.execute();
        }
    }

    void exec(const QString &sql)
    {
        FDQuery q(&connection(), {sql});
        q.execute();
    }

    QDate serverToday()
    {
        return QDate::fromString(TestDatabase::rows(&connection(), {u"SELECT CURRENT_DATE FROM RDB$DATABASE"_s})
                                     .value(0)
                                     .value(0),
                                 Qt::ISODate);
    }

private slots:
    void initTestCase_data()
    {
        TestDatabase::addAccessRows();
    }

    void cleanup()
    {
        m_data.reset();
    }

    // The summing of the database's rows into the figures, without a
    // database: the filters, the weeks of a long period, an hour not known,
    // a place deleted since, the eleventh place and beyond as "Outros", and
    // a period without visits listing its places at 0.
    void theRowsAreSummedIntoTheFigures()
    {
        QFETCH_GLOBAL(int, access);
        if (access != int(TestDatabase::Access::Embedded))
            QSKIP("no database is read");
        using VisitStatistics::GroupRow;
        const QDate monday(2026, 11, 30);
        auto row = [](QDate day, QVariant hour, int place, QString gatehouse, int visits) {
            GroupRow g;
            g.day = day;
            g.hour = hour;
            g.placeId = place;
            g.place = place == 99 ? QVariant() : QVariant(u"LOCAL %1"_s.arg(place, 2, 10, QChar(u'0')));
            g.gatehouse = gatehouse;
            g.visits = visits;
            g.byStay = {visits, 0, 0, 0, 0, 0};
            g.staySeconds = 60 * visits;
            g.stays = visits;
            return g;
        };
        QList<GroupRow> rows{row(monday, 8, 1, u"NORTE"_s, 5), row(monday.addDays(1), QVariant(), 2, u"SUL"_s, 3),
                             row(monday.addDays(95), 23, 99, u"NORTE"_s, 2)};
        for (int p = 3; p <= 13; ++p)
            rows.append(row(monday.addDays(7), 12, p, u"LESTE"_s, 1));
        VisitStatistics::Filter all{monday, monday.addDays(96), QVariant(), QString()};
        const VisitStatistics::Result r = VisitStatistics::aggregate(all, rows, {});
        QCOMPARE(r.grouping, VisitStatistics::Grouping::Week);
        QCOMPARE(r.visits, 5 + 3 + 2 + 11);
        QCOMPARE(r.byPeriod.first().visits, 8);
        QCOMPARE(r.byPeriod.at(1).visits, 11);
        QCOMPARE(r.byPeriod.last().visits, 2);
        QCOMPARE(r.byHour[8], 5);
        QCOMPARE(r.byHour[12], 11);
        QCOMPARE(r.byHour[23], 2);
        QCOMPARE(std::accumulate(r.byHour.cbegin(), r.byHour.cend(), 0), 18);   // the hour not known left out
        QCOMPARE(r.byWeekday[0], 5 + 11);
        QCOMPARE(r.byWeekday[4], 2);
        QCOMPARE(r.byStay[0], 21);
        QCOMPARE(r.averageStayMinutes(), 1);
        QCOMPARE(r.gatehouses, (QStringList{u"LESTE"_s, u"NORTE"_s, u"SUL"_s}));
        QCOMPARE(r.places.size(), VisitStatistics::topPlaces + 1);
        QCOMPARE(r.places.first().place, u"LOCAL 01"_s);
        QCOMPARE(r.places.at(2).place, u"Local 99"_s);
        QCOMPARE(r.places.last().place, u"Outros"_s);
        QCOMPARE(r.places.last().visits, 4);

        VisitStatistics::Filter south = all;
        south.gatehouse = u"SUL"_s;
        const VisitStatistics::Result s = VisitStatistics::aggregate(south, rows, {});
        QCOMPARE(s.visits, 3);
        QCOMPARE(s.gatehouses, r.gatehouses);   // every gatehouse still offered
        VisitStatistics::Filter none = all;
        none.place = 50;
        const VisitStatistics::Result n = VisitStatistics::aggregate(none, rows, {{50, u"SALA"_s}, {51, u"HALL"_s}});
        QCOMPARE(n.visits, 0);
        QCOMPARE(n.places.size(), 1);
        QCOMPARE(n.places.first().place, u"SALA"_s);
        QCOMPARE(n.places.first().visits, 0);
    }

    void everyFigureOfAKnownPeriod()
    {
        QVERIFY(start());
        store(fixture);
        const Result r = read(connection(), period);
        QCOMPARE(r.visits, 9);
        QCOMPARE(r.visitors, 5);
        QCOMPARE(r.firstVisits, 4);   // A came before the period
        QCOMPARE(r.stays, 5);
        QCOMPARE(r.staySeconds, qint64(600 + 2730 + 9000 + 14401 + 900));
        QCOMPARE(r.averageStayMinutes(), 92);   // 5526.2 s
        QCOMPARE(stayText(r.averageStayMinutes()), u"1 h 32 min"_s);
        QCOMPARE(r.grouping, Grouping::Day);
        QCOMPARE(values(r.byPeriod), (QList<int>{2, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 0, 1}));
        QCOMPARE(r.byPeriod.first().first, QDate(2026, 3, 2));
        QCOMPARE(r.byPeriod.last().last, QDate(2026, 3, 15));
        QList<int> hours(24, 0);
        hours[7] = hours[8] = hours[9] = hours[10] = hours[11] = hours[12] = hours[23] = 1;
        hours[14] = 2;
        QCOMPARE(list(r.byHour), hours);
        QCOMPARE(list(r.byWeekday), (QList<int>{2, 1, 2, 1, 1, 1, 1}));
        QCOMPARE(list(r.byStay), (QList<int>{1, 1, 1, 0, 1, 1}));
        QCOMPARE(places(r), (QStringList{u"BLOCO A - APARTAMENTOS=4"_s, u"ADMINISTRAÇÃO=2"_s,
                                         u"BLOCO B - APARTAMENTOS=1"_s, u"MANUTENÇÃO=1"_s, u"SALÃO DE FESTAS=1"_s}));
        QCOMPARE(r.gatehouses, (QStringList{u"PORTARIA LESTE"_s, u"PORTARIA NORTE"_s, u"PORTARIA SUL"_s}));
    }

    void filtersByPlaceAndGatehouse_data()
    {
        QTest::addColumn<QVariant>("place");
        QTest::addColumn<QString>("gatehouse");
        QTest::addColumn<int>("visits");
        QTest::addColumn<int>("visitors");
        QTest::addColumn<int>("firstVisits");
        QTest::addColumn<QString>("stay");
        QTest::addColumn<QStringList>("places");
        QTest::newRow("one gatehouse") << QVariant() << u"PORTARIA SUL"_s << 2 << 2 << 2 << u"3 h 15 min"_s
                                       << QStringList{u"BLOCO A - APARTAMENTOS=1"_s, u"BLOCO B - APARTAMENTOS=1"_s};
        // A's first visit was elsewhere before the period.
        QTest::newRow("one place") << QVariant(1) << QString() << 2 << 1 << 0 << u"0 h 10 min"_s
                                   << QStringList{u"ADMINISTRAÇÃO=2"_s};
        QTest::newRow("place and gatehouse") << QVariant(2) << u"PORTARIA LESTE"_s << 2 << 2 << 2 << u"-"_s
                                             << QStringList{u"BLOCO A - APARTAMENTOS=2"_s};
        QTest::newRow("gatehouse of no visit in the period")
            << QVariant() << u"PORTARIA OESTE"_s << 0 << 0 << 0 << u"-"_s
            << QStringList{u"ADMINISTRAÇÃO=0"_s, u"BLOCO A - APARTAMENTOS=0"_s, u"BLOCO B - APARTAMENTOS=0"_s,
                           u"MANUTENÇÃO=0"_s, u"SALÃO DE FESTAS=0"_s};
    }

    void filtersByPlaceAndGatehouse()
    {
        QFETCH(QVariant, place);
        QFETCH(QString, gatehouse);
        QVERIFY(start());
        store(fixture);
        Filter f = period;
        f.place = place;
        f.gatehouse = gatehouse;
        const Result r = read(connection(), f);
        QTEST(r.visits, "visits");
        QTEST(r.visitors, "visitors");
        QTEST(r.firstVisits, "firstVisits");
        QTEST(stayText(r.averageStayMinutes()), "stay");
        QTEST(places(r), "places");
        int perDay = 0, perHour = 0, perWeekday = 0;
        for (const PeriodBar &b : r.byPeriod)
            perDay += b.visits;
        for (int n : r.byHour)
            perHour += n;
        for (int n : r.byWeekday)
            perWeekday += n;
        QCOMPARE(perDay, r.visits);
        QCOMPARE(perHour, r.visits);
        QCOMPARE(perWeekday, r.visits);
        // The gatehouses of the period whatever the filters.
        QCOMPARE(r.gatehouses.size(), 3);
    }

    void emptyPeriodHasEveryBarAtZero()
    {
        QVERIFY(start());
        store(fixture);
        const Result r = read(connection(), {QDate(2025, 6, 1), QDate(2025, 6, 30), QVariant(), QString()});
        QCOMPARE(r.visits, 0);
        QCOMPARE(r.visitors, 0);
        QCOMPARE(r.firstVisits, 0);
        QCOMPARE(r.averageStayMinutes(), -1);
        QCOMPARE(stayText(r.averageStayMinutes()), u"-"_s);
        QCOMPARE(values(r.byPeriod), QList<int>(30, 0));
        QCOMPARE(list(r.byHour), QList<int>(24, 0));
        QCOMPARE(list(r.byWeekday), QList<int>(7, 0));
        QCOMPARE(list(r.byStay), QList<int>(6, 0));
        QCOMPARE(r.places.size(), 5);
        QVERIFY(r.gatehouses.isEmpty());
    }

    // Weeks run Monday to Sunday and months by the calendar; the bars at the
    // period's ends cover only the days inside it.
    void groupingAtThePeriodsEnds_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QList<QDate>>("visits");
        QTest::addColumn<int>("grouping");
        QTest::addColumn<int>("bars");
        QTest::addColumn<QList<int>>("firstBars");   // the first two and the last two
        QTest::addColumn<QList<QDate>>("barEnds");   // the first bar's and the last bar's

        // 92 days, both ends counted: still by day.
        QTest::newRow("92 days by day") << QDate(2026, 1, 7) << QDate(2026, 4, 8)
                                        << QList<QDate>{{2026, 1, 7}, {2026, 4, 8}, {2026, 4, 9}}
                                        << int(Grouping::Day) << 92 << QList<int>{1, 0, 0, 1}
                                        << QList<QDate>{{2026, 1, 7}, {2026, 1, 7}, {2026, 4, 8}, {2026, 4, 8}};
        // 93 days from a Wednesday to a Thursday.
        QTest::newRow("93 days by week")
            << QDate(2026, 1, 7) << QDate(2026, 4, 9)
            << QList<QDate>{{2026, 1, 6}, {2026, 1, 7}, {2026, 1, 11}, {2026, 1, 12}, {2026, 4, 6}, {2026, 4, 9},
                            {2026, 4, 10}}
            << int(Grouping::Week) << 14 << QList<int>{2, 1, 0, 2}
            << QList<QDate>{{2026, 1, 7}, {2026, 1, 11}, {2026, 4, 6}, {2026, 4, 9}};
        QTest::newRow("731 days by week") << QDate(2025, 1, 15) << QDate(2027, 1, 15)
                                          << QList<QDate>{{2025, 1, 15}, {2027, 1, 15}} << int(Grouping::Week)
                                          << 105 << QList<int>{1, 0, 0, 1}
                                          << QList<QDate>{{2025, 1, 15}, {2025, 1, 19}, {2027, 1, 11}, {2027, 1, 15}};
        QTest::newRow("732 days by month")
            << QDate(2025, 1, 15) << QDate(2027, 1, 16)
            << QList<QDate>{{2025, 1, 14}, {2025, 1, 15}, {2025, 1, 31}, {2025, 2, 1}, {2027, 1, 1}, {2027, 1, 16},
                            {2027, 1, 17}}
            << int(Grouping::Month) << 25 << QList<int>{2, 1, 0, 2}
            << QList<QDate>{{2025, 1, 15}, {2025, 1, 31}, {2027, 1, 1}, {2027, 1, 16}};
    }

    void groupingAtThePeriodsEnds()
    {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QList<QDate>, visits);
        QVERIFY(start());
        QList<Visit> stored;
        for (const QDate &d : visits)
            stored.append({u"X"_s, d, {10, 0}, 1, 0, QVariant(), u"PORTARIA LESTE"_s});
        store(stored);
        const Result r = read(connection(), {first, last, QVariant(), QString()});
        QTEST(int(r.grouping), "grouping");
        QTEST(int(r.byPeriod.size()), "bars");
        const qsizetype n = r.byPeriod.size();
        QTEST((QList<int>{r.byPeriod.at(0).visits, r.byPeriod.at(1).visits, r.byPeriod.at(n - 2).visits,
                          r.byPeriod.at(n - 1).visits}),
              "firstBars");
        QTEST((QList<QDate>{r.byPeriod.first().first, r.byPeriod.first().last, r.byPeriod.last().first,
                            r.byPeriod.last().last}),
              "barEnds");
        // Every day of the period in exactly one bar.
        for (qsizetype i = 1; i < n; ++i)
            QCOMPARE(r.byPeriod.at(i).first, r.byPeriod.at(i - 1).last.addDays(1));
    }

    // One visit with a badge, entering and leaving as the row says, on the
    // latest day counted ahead (two days ago) and on the two days every
    // reading counts from the visits (yesterday and today): the grouping
    // and the stay rule of ESTATISTICAS_GRUPOS_PERIODO serve both, and on a
    // database without it (before step 0042) the days counted by the older
    // procedure and the program's own copy serve them. The spreadsheet's
    // leavingTime reads the text as they do.
    void leavingTextsThatAreNoTime_data()
    {
        QTest::addColumn<QString>("beforeStep");
        QTest::addColumn<QTime>("entry");
        QTest::addColumn<QVariant>("leaving");
        QTest::addColumn<int>("bucket");   // -1: no stay known
        QTest::addColumn<int>("minutes");
        struct Case
        {
            const char *name;
            QTime entry;
            QVariant leaving;
            int bucket;
            int minutes;
        };
        const QTime ten(10, 0);
        const QList<Case> cases{
            {"a time", ten, u"10:30:00"_s, 2, 30},
            {"the entry's own time", ten, u"10:00:00"_s, 0, 0},
            {"a second short of 15 minutes", ten, u"10:14:59"_s, 0, 14},
            {"exactly 15 minutes", ten, u"10:15:00"_s, 1, 15},
            {"blanks around", ten, u" 10:20:00 "_s, 1, 20},
            {"no seconds", ten, u"11:00"_s, 3, 60},
            {"exactly 4 hours", ten, u"14:00:00"_s, 5, 240},
            {"the last second of the day", ten, u"23:59:59"_s, 5, 839},
            {"earlier than the entry", ten, u"9:59:59"_s, -1, -1},
            {"entering at midnight", QTime(0, 0), u"00:15:00"_s, 1, 15},
            {"leaving after midnight", QTime(23, 50), u"00:05:00"_s, -1, -1},
            {"midnight written as 24:00", ten, u"24:00:00"_s, -1, -1},
            {"hour 25", ten, u"25:00:00"_s, -1, -1},
            {"minute 61", ten, u"10:61:00"_s, -1, -1},
            {"a letter O for a zero", ten, u"1O:30:00"_s, -1, -1},
            {"words", ten, u"SAIU CEDO"_s, -1, -1},
            {"empty", ten, u""_s, -1, -1},
            {"null", ten, QVariant(), -1, -1},
            {"a date", ten, u"2026-03-02"_s, -1, -1},
        };
        for (const Case &c : cases) {
            QTest::newRow(c.name) << QString() << c.entry << c.leaving << c.bucket << c.minutes;
            QTest::addRow("%s, database without the grouping procedure", c.name)
                << u"0042"_s << c.entry << c.leaving << c.bucket << c.minutes;
        }
    }

    void leavingTextsThatAreNoTime()
    {
        QFETCH(QString, beforeStep);
        QFETCH(QTime, entry);
        QFETCH(QVariant, leaving);
        QFETCH(int, bucket);
        QFETCH(int, minutes);
        QVERIFY(start(beforeStep));
        const QDate today = serverToday();
        QVERIFY(today.isValid());
        const QList<QDate> days{today.addDays(-2), today.addDays(-1), today};
        QList<Visit> visits;
        for (const QDate &day : days)   // a badge of its own: one still out is open
            visits.append({u"X"_s, day, entry, 1, 4 + int(visits.size()), leaving, u"PORTARIA LESTE"_s});
        store(visits);

        // Each day read alone: its one visit counted whatever its leaving
        // text, in the hour it entered, and its stay as the row says.
        QList<int> buckets(6, 0);
        if (bucket >= 0)
            buckets[bucket] = 1;
        QList<int> hours(24, 0);
        hours[entry.hour()] = 1;
        const auto text = [](const QList<int> &numbers) {
            QStringList out;
            for (int n : numbers)
                out.append(QString::number(n));
            return out.join(u' ');
        };
        const QString figures = u"%1: %2 visit, %3 stay, buckets %4, average %5 min, by hour %6"_s;
        QStringList seen, expected;
        for (const QDate &day : days) {
            const Result r = read(connection(), {day, day, QVariant(), QString()});
            const QString date = day.toString(Qt::ISODate);
            seen.append(figures.arg(date).arg(r.visits).arg(r.stays).arg(text(list(r.byStay)))
                            .arg(r.averageStayMinutes()).arg(text(list(r.byHour))));
            expected.append(figures.arg(date).arg(1).arg(bucket < 0 ? 0 : 1).arg(text(buckets)).arg(minutes)
                                .arg(text(hours)));
        }
        QCOMPARE(seen, expected);
        // Only the day two days ago was read from what was counted ahead.
        QCOMPARE(TestDatabase::rows(&connection(), {u"SELECT DIA, VISITAS, F0, F1, F2, F3, F4, F5, PERMANENCIAS "_s
                                                   u"FROM ESTATISTICAS_GRUPOS"_s}),
                 (QList<QStringList>{{today.addDays(-2).toString(Qt::ISODate), u"1"_s,
                                      QString::number(buckets.at(0)), QString::number(buckets.at(1)),
                                      QString::number(buckets.at(2)), QString::number(buckets.at(3)),
                                      QString::number(buckets.at(4)), QString::number(buckets.at(5)),
                                      QString::number(bucket < 0 ? 0 : 1)}}));
        // The spreadsheet reads the leaving text as the figures do.
        const QTime time = leavingTime(leaving.toString());
        QCOMPARE(time.isValid() && time >= entry, bucket >= 0);
    }

    // Twelve places with 12, 11 ... 1 visits: the first ten, then the
    // other two summed.
    void topTenPlacesAndTheRestAsOthers()
    {
        QVERIFY(start());
        QList<Visit> visits;
        for (int place = 1; place <= 12; ++place) {
            if (place > 5) {
                FDQuery q(&connection(), {u"INSERT INTO LOCALIDADES (ID, LOCALIDADE) VALUES (:ID, :NOME)"_s});
                q.setParam(u"ID"_s, place);
                q.setParam(u"NOME"_s, u"SALA %1"_s.arg(place, 2, 10, QChar(u'0')));
                q.execute();
            }
            for (int n = 0; n < 13 - place; ++n)
                visits.append({u"P"_s, {2026, 3, 3}, {9, 0}, place, 0, QVariant(), u"PORTARIA LESTE"_s});
        }
        store(visits);
        const Result r = read(connection(), period);
        QCOMPARE(r.visits, 78);
        QCOMPARE(places(r), (QStringList{u"ADMINISTRAÇÃO=12"_s, u"BLOCO A - APARTAMENTOS=11"_s,
                                         u"BLOCO B - APARTAMENTOS=10"_s, u"MANUTENÇÃO=9"_s, u"SALÃO DE FESTAS=8"_s,
                                         u"SALA 06=7"_s, u"SALA 07=6"_s, u"SALA 08=5"_s, u"SALA 09=4"_s,
                                         u"SALA 10=3"_s, u"Outros=3"_s}));
    }

    // The visits of the period, one at a time, in the report's columns.
    void visitsOfThePeriodInOrder()
    {
        QVERIFY(start());
        store(fixture);
        QStringList seen;
        Filter f = period;
        f.gatehouse = u"PORTARIA LESTE"_s;
        forEachVisit(connection(), f, [&](const QSqlRecord &v) {
            seen.append(v.value(u"DATA_VISITA"_s).toDate().toString(Qt::ISODate) + u' '
                        + v.value(u"CPF"_s).toString() + u' ' + v.value(u"LOCALIDADE"_s).toString());
        });
        QCOMPARE(seen, (QStringList{u"2026-03-10 E MANUTENÇÃO"_s, u"2026-03-11 E BLOCO A - APARTAMENTOS"_s,
                                    u"2026-03-12 A ADMINISTRAÇÃO"_s, u"2026-03-13 C SALÃO DE FESTAS"_s,
                                    u"2026-03-15 D BLOCO A - APARTAMENTOS"_s}));
    }

    // The fixture's days are counted ahead by the first reading; a later
    // change of a past visit, by any program, must show in the next one.
    // Each change is made once as a desk or a tool makes it, and once by a
    // transaction that says it imports past visits (CARGA_HISTORICO), which
    // looks up no visitor's next visit.
    void countedDaysFollowEveryChangeOfAPastVisit_data()
    {
        QTest::addColumn<bool>("import");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<int>("visits");
        QTest::addColumn<int>("visitors");
        QTest::addColumn<int>("firstVisits");
        QTest::addColumn<QList<int>>("byStay");
        QTest::addColumn<QStringList>("places");
        QTest::addColumn<QList<int>>("firstDays");   // visits of the period's first three days
        struct Row
        {
            const char *name;
            QStringList changes;
            int visits;
            int visitors;
            int firstVisits;
            QList<int> byStay;
            QStringList places;
            QList<int> firstDays;
        };
        QList<Row> rows;
        const QStringList fixturePlaces{u"BLOCO A - APARTAMENTOS=4"_s, u"ADMINISTRAÇÃO=2"_s,
                                        u"BLOCO B - APARTAMENTOS=1"_s, u"MANUTENÇÃO=1"_s, u"SALÃO DE FESTAS=1"_s};
        const QList<int> fixtureStays{1, 1, 1, 0, 1, 1};
        rows.append({"nothing changed", QStringList(), 9, 5, 4, fixtureStays, fixturePlaces, QList<int>{2, 0, 1}});
        // A leaves at 12:00 the visit entered at 07:00 on 12 March: 300 min.
        rows.append({"a badge closed days later",
                     QStringList{u"UPDATE VISITAS SET HORA_SAIDA = '12:00:00', SITUACAO_CRACHA = 'FECHADO' "_s
                                 u"WHERE CPF = 'A' AND DATA_VISITA = '2026-03-12'"_s},
                     9, 5, 4, QList<int>{1, 1, 1, 0, 1, 2}, fixturePlaces, QList<int>{2, 0, 1}});
        // A's visits before the period are removed (as the retention does):
        // the first visit of A is now in the period.
        rows.append({"the visits before the period deleted",
                     QStringList{u"DELETE FROM VISITAS WHERE CPF = 'A' AND DATA_VISITA = '2026-02-20'"_s,
                                 u"DELETE FROM VISITAS WHERE CPF = 'A' AND DATA_VISITA = '2026-03-01'"_s},
                     9, 5, 5, fixtureStays, fixturePlaces, QList<int>{2, 0, 1}});
        // B came once before, long ago: no longer a first visit.
        rows.append({"an earlier visit stored later",
                     QStringList{u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, HORA_VISITA, CRACHA, "_s
                                 u"PORTARIA) VALUES ('B', 1, '2025-11-03', '10:00:00', 0, 'PORTARIA OESTE')"_s},
                     9, 5, 3, fixtureStays, fixturePlaces, QList<int>{2, 0, 1}});
        rows.append({"a visit's place and day corrected",
                     QStringList{u"UPDATE VISITAS SET ID_LOCAL_VISITADO = 5, DATA_VISITA = '2026-03-03' "_s
                                 u"WHERE CPF = 'B' AND DATA_VISITA = '2026-03-02'"_s},
                     9, 5, 4, fixtureStays,
                     QStringList{u"BLOCO A - APARTAMENTOS=3"_s, u"ADMINISTRAÇÃO=2"_s, u"SALÃO DE FESTAS=2"_s,
                                 u"BLOCO B - APARTAMENTOS=1"_s, u"MANUTENÇÃO=1"_s},
                     QList<int>{1, 1, 1}});
        // The privacy work renames every visit of a person: the same people.
        rows.append({"a document anonymised", QStringList{u"UPDATE VISITAS SET CPF = 'ANON-1' WHERE CPF = 'A'"_s}, 9,
                     5, 4, fixtureStays, fixturePlaces, QList<int>{2, 0, 1}});
        // A visit of a new person in the period.
        rows.append({"a visit stored on a past day of the period",
                     QStringList{u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, HORA_VISITA, CRACHA, "_s
                                 u"HORA_SAIDA, PORTARIA) VALUES ('G', 3, '2026-03-03', '16:00:00', 3, '16:20:00', "_s
                                 u"'PORTARIA SUL')"_s},
                     10, 6, 5, QList<int>{1, 2, 1, 0, 1, 1},
                     QStringList{u"BLOCO A - APARTAMENTOS=4"_s, u"ADMINISTRAÇÃO=2"_s, u"BLOCO B - APARTAMENTOS=2"_s,
                                 u"MANUTENÇÃO=1"_s, u"SALÃO DE FESTAS=1"_s},
                     QList<int>{2, 1, 1}});
        // The days counted between two changes (by an import: inside its
        // transaction, whose later visits must be counted all the same).
        rows.append({"a count between two earlier visits stored later",
                     QStringList{u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, HORA_VISITA, CRACHA, "_s
                                 u"PORTARIA) VALUES ('B', 1, '2025-11-03', '10:00:00', 0, 'PORTARIA OESTE')"_s,
                                 u"EXECUTE PROCEDURE ESTATISTICAS_PREPARAR('2026-03-01', '2026-03-31')"_s,
                                 u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, HORA_VISITA, CRACHA, "_s
                                 u"PORTARIA) VALUES ('C', 1, '2025-10-01', '10:00:00', 0, 'PORTARIA OESTE')"_s},
                     9, 5, 2, fixtureStays, fixturePlaces, QList<int>{2, 0, 1}});
        for (const Row &r : rows) {
            QTest::newRow(r.name) << false << r.changes << r.visits << r.visitors << r.firstVisits << r.byStay
                                  << r.places << r.firstDays;
            QTest::addRow("%s, by an import", r.name) << true << r.changes << r.visits << r.visitors << r.firstVisits
                                                      << r.byStay << r.places << r.firstDays;
        }
    }

    void countedDaysFollowEveryChangeOfAPastVisit()
    {
        QFETCH(QStringList, changes);
        QVERIFY(start());
        store(fixture);
        QCOMPARE(read(connection(), period).visits, 9);
        // The period's eight days with visits.
        QCOMPARE(TestDatabase::rows(&connection(), {u"SELECT COUNT(*) FROM ESTATISTICAS_DIAS"_s}).value(0).value(0),
                 u"8"_s);
        QFETCH(bool, import);
        if (import) {
            connection().runInTransaction([&](QSqlQuery &q) {
                const QString import =
                    u"SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'CARGA_HISTORICO', 'SIM') FROM RDB$DATABASE"_s;
                for (const QString &sql : QStringList{import} + changes) {
                    if (!q.exec(sql))
                        return q.lastError();
                    if (q.isSelect())
                        q.next();   // a value of the select list is worked out as its row is fetched
                }
                return QSqlError();
            });
        } else {
            for (const QString &sql : changes)
                exec(sql);
        }
        const Result r = read(connection(), period);
        QTEST(r.visits, "visits");
        QTEST(r.firstVisits, "firstVisits");
        QTEST(list(r.byStay), "byStay");
        QTEST(places(r), "places");
        QTEST(values(r.byPeriod).mid(0, 3), "firstDays");
        QTEST(r.visitors, "visitors");
    }

    // The privacy work renames every visit of a person to a new pseudonym:
    // who came on which day stays as it was, and no counted day is noted
    // for counting again (a retention run renames millions of visits).
    void anAnonymisationLeavesTheCountedDaysAsTheyAre()
    {
        QVERIFY(start());
        store(fixture);
        const Result before = read(connection(), period);
        // The days stored outside the period are still noted, as stored.
        const QString noted = u"SELECT DIA FROM ESTATISTICAS_ALTERADAS ORDER BY DIA"_s;
        QCOMPARE(TestDatabase::rows(&connection(), {noted}),
                 (QList<QStringList>{{u"2026-02-20"_s}, {u"2026-03-01"_s}, {u"2026-03-16"_s}}));
        QVERIFY(!Privacy::anonymise(connection(), u"C"_s, u"PORTARIA LESTE"_s).pseudonym.isEmpty());
        QCOMPARE(TestDatabase::rows(&connection(), {u"SELECT COUNT(*) FROM VISITAS WHERE CPF = 'C'"_s}),
                 QList<QStringList>{{u"0"_s}});
        QCOMPARE(TestDatabase::rows(&connection(), {noted}),
                 (QList<QStringList>{{u"2026-02-20"_s}, {u"2026-03-01"_s}, {u"2026-03-16"_s}}));
        const Result after = read(connection(), period);
        QCOMPARE(after.visitors, before.visitors);
        QCOMPARE(after.firstVisits, 4);
        QCOMPARE(list(after.byStay), list(before.byStay));
        QCOMPARE(places(after), places(before));
    }

    // The last two days are counted from the visits at every reading, the
    // days before from what was counted ahead: a visit stored on each of
    // them after a first reading shows in the next.
    void theLastTwoDaysAndTheDaysBefore()
    {
        QVERIFY(start());
        const QDate today = serverToday();
        QVERIFY(today.isValid());
        const Filter recent{today.addDays(-3), today, QVariant(), QString()};
        QList<Visit> visits;
        for (int back = 3; back >= 0; --back)
            visits.append({u"R%1"_s.arg(back), today.addDays(-back), {10, 0}, 1, 0, QVariant(), u"PORTARIA LESTE"_s});
        store(visits);
        Result r = read(connection(), recent);
        QCOMPARE(values(r.byPeriod), (QList<int>{1, 1, 1, 1}));
        QCOMPARE(r.firstVisits, 4);
        QCOMPARE(TestDatabase::rows(&connection(), {u"SELECT MAX(DIA) FROM ESTATISTICAS_DIAS"_s}).value(0).value(0),
                 today.addDays(-2).toString(Qt::ISODate));
        for (Visit &v : visits)
            v.cpf = u"S"_s + v.cpf;
        store(visits);
        r = read(connection(), recent);
        QCOMPARE(values(r.byPeriod), (QList<int>{2, 2, 2, 2}));
        QCOMPARE(r.visitors, 8);
        QCOMPARE(r.firstVisits, 8);
        // Counted ahead from two days ago, counted from the visits after.
        const Result earlier = read(connection(), {today.addDays(-3), today.addDays(-2), QVariant(), QString()});
        QCOMPARE(earlier.visits, 4);
        QCOMPARE(earlier.firstVisits, 4);
    }

    // Another station counting the same days at the same moment: the
    // reading that loses counts from the visits, with the same figures.
    void twoStationsCountingTheSameDays()
    {
        QVERIFY(start());
        store(fixture);
        std::promise<void> counting;
        std::future<void> counted = counting.get_future();
        std::thread station([&] {
            FDConnection other;
            m_data->database().configure(&other);
            other.runInTransaction([&](QSqlQuery &q) {
                q.prepare(u"EXECUTE PROCEDURE ESTATISTICAS_PREPARAR('2026-02-01', '2026-03-31')"_s);
                const bool ok = q.exec();
                counting.set_value();
                // Holds its transaction while the reading below waits for it.
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                return ok ? QSqlError() : q.lastError();
            });
        });
        counted.wait();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^statistics: the days counted ahead were not used"_s));
        const Result r = read(connection(), period);
        station.join();
        QCOMPARE(r.visits, 9);
        QCOMPARE(r.visitors, 5);
        QCOMPARE(r.firstVisits, 4);
        QCOMPARE(list(r.byStay), (QList<int>{1, 1, 1, 0, 1, 1}));
        // What the other station counted is what a reading now uses.
        const Result again = read(connection(), period);
        QCOMPARE(again.firstVisits, 4);
        QCOMPARE(list(again.byStay), list(r.byStay));
    }

    // The statistics read only what the first release's schema had.
    void databaseOfAnOlderRelease()
    {
        QVERIFY(start(u"0001"_s));
        store(fixture);
        const Result r = read(connection(), period);
        QCOMPARE(r.visits, 9);
        QCOMPARE(r.firstVisits, 4);
    }
};

QTEST_GUILESS_MAIN(TestStatistics)
#include "tst_statistics.moc"
