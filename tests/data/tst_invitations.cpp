// Invitations: their codes, when one lets its guest in and why not, and the
// counting of each entry in the transaction of its visit, on real databases.
#include "../support/DataFixture.h"

#include "data/DatabaseError.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/Invitations.h"
#include "data/StoredProc.h"
#include "data/U_DM.h"
#include "data/VisitRegistration.h"

#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using Invitations::Invitation;
using Invitations::State;

// QTest::addColumn<State> and QFETCH pass the value through Qt's meta-type system, which looks the
// type up by this declaration. It has to stand at global scope and ahead of its first use.
Q_DECLARE_METATYPE(Invitations::State)

namespace {

// Monday 14 December 2026; the invitation is good from the 10th to the
// 20th, Monday to Friday, 08:00 to 18:00, for two entries.
Invitation week()
{
    Invitation i;
    i.first = QDate(2026, 12, 10);
    i.last = QDate(2026, 12, 20);
    // One letter per weekday, S for a day that lets the guest in and N for one that does not. The
    // five in the middle are Monday to Friday; the N at each end shuts out Sunday and Saturday,
    // which the cases of the 13th and the 19th rely on.
    i.weekdays = u"NSSSSSN"_s;
    i.from = QTime(8, 0);
    i.to = QTime(18, 0);
    i.entries = 2;
    return i;
}

// 22:00 to 06:00, Monday 14 to Saturday 19 December 2026, Monday to
// Friday, without limit: a night watchman's week.
Invitation nights()
{
    // Starts as a copy of week(), so the weekday letters carry over and Saturday the 19th, though
    // inside the period, is still refused. A start hour later than the end hour is what makes it a
    // night, and such a night belongs to the day on which it begins.
    Invitation i = week();
    i.first = QDate(2026, 12, 14);
    i.last = QDate(2026, 12, 19);
    i.from = QTime(22, 0);
    i.to = QTime(6, 0);
    // Zero means no limit, so a night case cannot fail for its entries unless it sets a limit of
    // its own.
    i.entries = 0;
    return i;
}

// When an invitation lets its guest in: one table for the rule the desks
// and the web page apply and for the trigger that counts the entry.
struct HoldsCase
{
    // Names the row in the test output and, in upper case and cut to 60 characters, the guest of
    // the stored invitation in the trigger test.
    const char *name;
    Invitation invitation;
    QDate day;
    QTime time;
    State state;
    // What the guest would be told; empty when the invitation holds.
    QString reason;
};

// Each case differs from week() or nights() in as little as it can, so that its state has one
// cause. A case added here is tried both on the C++ rule and on the trigger, which therefore have
// to agree on it.
QList<HoldsCase> holdsCases()
{
    const QDate monday(2026, 12, 14);
    Invitation cancelled = week();
    cancelled.cancelled = true;
    Invitation used = week();
    // As many used as allowed, two of two, which is the first count that has to be refused.
    used.used = 2;
    Invitation unlimited = week();
    unlimited.entries = 0;
    // Forty used against a limit of zero must still hold: the count may be compared with the limit
    // only when there is one.
    unlimited.used = 40;
    Invitation allDay = week();
    // Null hours stand for the whole day and an empty weekday text for the whole week, so this one
    // holds on a Sunday at 23:59.
    allDay.from = allDay.to = QTime();
    allDay.weekdays.clear();
    Invitation oneNight = nights();
    // A period of a single day whose night still runs into the next one: it begins on Monday the
    // 14th at 22:00 and ends on Tuesday the 15th at 06:00, a day after the period's last date.
    oneNight.last = oneNight.first;
    oneNight.weekdays.clear();
    Invitation nightUsed = oneNight;
    nightUsed.entries = 1;
    nightUsed.used = 1;
    Invitation nightCancelled = oneNight;
    nightCancelled.cancelled = true;
    const QString weekHours = u"Convite fora do horário: válido das 08:00 às 18:00."_s;
    const QString nightHours = u"Convite fora do horário: válido das 22:00 às 06:00."_s;
    const QString nightPeriod = u"Convite fora do período: válido de 14/12/2026 a 19/12/2026."_s;
    const QString oneNightPeriod = u"Convite fora do período: válido de 14/12/2026 a 14/12/2026."_s;
    // Both end hours count as inside: 18:00:00 holds and 18:00:01 does not. A morning is judged by
    // the day its night began: Tuesday 05:30 belongs to Monday and holds, while Monday 05:30 would
    // belong to Sunday the 13th, before the period. At 06:30 on Tuesday the reason depends on what
    // is left: out of hours when more nights follow, out of period when Monday's was the last.
    // Cancelled is reported ahead of the other reasons, as on the 21st at 03:00, which also misses
    // the period and the hours.
    return {
        {"inside everything", week(), monday, QTime(9, 30), State::Holds, QString()},
        {"first minute", week(), monday, QTime(8, 0), State::Holds, QString()},
        {"last minute", week(), monday, QTime(18, 0), State::Holds, QString()},
        {"before the hours", week(), monday, QTime(7, 59), State::OutOfHours, weekHours},
        {"after the hours", week(), monday, QTime(18, 0, 1), State::OutOfHours, weekHours},
        {"Sunday not allowed", week(), QDate(2026, 12, 13), QTime(9, 0), State::NotThisDay,
         u"Convite não vale hoje (domingo)."_s},
        {"Saturday not allowed", week(), QDate(2026, 12, 19), QTime(9, 0), State::NotThisDay,
         u"Convite não vale hoje (sábado)."_s},
        {"before the period", week(), QDate(2026, 12, 9), QTime(9, 0), State::OutOfPeriod,
         u"Convite fora do período: válido de 10/12/2026 a 20/12/2026."_s},
        {"after the period", week(), QDate(2026, 12, 21), QTime(9, 0), State::OutOfPeriod,
         u"Convite fora do período: válido de 10/12/2026 a 20/12/2026."_s},
        {"cancelled wins", cancelled, QDate(2026, 12, 21), QTime(3, 0), State::Cancelled,
         u"Convite cancelado pelo anfitrião."_s},
        {"used up", used, monday, QTime(9, 0), State::UsedUp, u"Convite já utilizado."_s},
        {"no limit", unlimited, monday, QTime(9, 0), State::Holds, QString()},
        {"all day, every day", allDay, QDate(2026, 12, 13), QTime(23, 59), State::Holds, QString()},
        {"night, its evening", nights(), monday, QTime(23, 30), State::Holds, QString()},
        {"night, its first minute", nights(), monday, QTime(22, 0), State::Holds, QString()},
        {"night, before it starts", nights(), monday, QTime(21, 59, 59), State::OutOfHours, nightHours},
        {"night, the morning after", nights(), monday.addDays(1), QTime(5, 30), State::Holds, QString()},
        {"night, its end hour", nights(), monday.addDays(1), QTime(6, 0), State::Holds, QString()},
        {"night, after its end", nights(), monday.addDays(1), QTime(6, 30), State::OutOfHours, nightHours},
        {"night, the morning of its first day", nights(), monday, QTime(5, 30), State::OutOfPeriod, nightPeriod},
        {"night of a weekday not listed", nights(), QDate(2026, 12, 19), QTime(23, 0), State::NotThisDay,
         u"Convite não vale hoje (sábado)."_s},
        {"night, the period's last morning", oneNight, monday.addDays(1), QTime(5, 30), State::Holds, QString()},
        {"night, the day after the period", oneNight, monday.addDays(1), QTime(6, 30), State::OutOfPeriod,
         oneNightPeriod},
        {"night, two mornings after", oneNight, monday.addDays(2), QTime(5, 30), State::OutOfPeriod, oneNightPeriod},
        {"night, used up in the morning", nightUsed, monday.addDays(1), QTime(5, 30), State::UsedUp,
         u"Convite já utilizado."_s},
        {"night, cancelled", nightCancelled, monday, QTime(23, 0), State::Cancelled,
         u"Convite cancelado pelo anfitrião."_s},
    };
}

} // namespace

// Qt Test runs the private slots, with a _data slot filling the rows of the test it is named
// after. A test that needs a database calls start() itself, or builds its own fixture, and
// cleanup() takes it down, so no invitation or visit passes from one test to the next.
class TestInvitations : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataFixture> m_data;
    // Declared after m_data and so destroyed before it: the connection closes while the fixture it
    // works on still exists.
    std::unique_ptr<TDM> m_dm;

    void start(const QString &beforeStep = QString())
    {
        // The fixture has to come first, because TDM takes no arguments and is already connected
        // when its constructor returns. accessOfRow() gives the kind of access from the global row
        // being run.
        m_data = std::make_unique<DataFixture>(DataFixture::accessOfRow(), beforeStep);
        QVERIFY2(m_data->isValid(), qPrintable(m_data->error()));
        m_dm = std::make_unique<TDM>();
        QVERIFY(m_dm->FDConn->isOpen());
        QVERIFY(m_dm->FDConn->features().invitations());
    }

    // Reads through the fixture and not through m_dm, so the results can still be looked at after
    // a test has let its own connection go, as twoDesksAtOnceUseOneEntry() does.
    QList<QStringList> rows(const QString &sql) { return m_data->rows(sql); }

    // Host 1 of place 2, and an invitation of the guest's document for today.
    int invite(int entries, const QString &document = u"123.456.789-09"_s)
    {
        FDQuery host(m_dm->FDConn, {u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. CLARA', 2)"_s});
        // The insert is prepared on each call but run only while the table is empty, so a test may
        // invite twice and still have one host. The hostId of 1 below relies on that host being
        // the first row.
        if (rows(u"SELECT COUNT(*) FROM ANFITRIOES"_s) == QList<QStringList>{{u"0"_s}})
            host.execute();
        Invitation i;
        i.hostId = 1;
        i.guest = u"JOÃO CONVIDADO"_s;
        // Given with dots and dash by default but stored as bare digits, the form in which visit()
        // gives the same document.
        i.document = document;
        i.first = QDate::currentDate();
        // One day longer than needed, so the invitation still covers the visit if midnight passes
        // while the test runs.
        i.last = QDate::currentDate().addDays(1);
        i.entries = entries;
        Invitations::create(*m_dm->FDConn, i, u"PORTARIA NORTE"_s);
        // create() returns the code and not the row's ID, so the ID is read back as the highest
        // one; nothing else is inserting at that moment.
        return rows(u"SELECT MAX(ID) FROM CONVITES"_s).value(0).value(0).toInt();
    }

    // The visit of the guest that invite() invites, to the same host and place. An invitation of 0
    // means the visit comes without one. Badge 0 may be repeated from visit to visit without being
    // reported as in use, unlike a real number such as 7.
    static VisitRecord visit(int invitation, int badge = 0)
    {
        VisitRecord v;
        v.document = u"12345678909"_s;
        v.name = u"JOÃO CONVIDADO"_s;
        v.placeId = 2;
        v.visited = u"SRA. CLARA"_s;
        v.photo = QByteArray("\xFF\xD8\xFF\xD9", 4);
        v.deadline = QDate(2030, 1, 1);
        v.badge = badge;
        v.gatehouse = u"PORTARIA NORTE"_s;
        v.invitation = invitation;
        return v;
    }

private slots:
    void initTestCase_data()
    {
        // This fills the global data table, so the whole set of tests runs once for each kind of
        // access added here.
        TestDatabase::addAccessRows();
    }

    void cleanup()
    {
        // Runs after every test row, also after a failed one. The connection goes before its
        // fixture; for tests that never called start() both pointers are null and reset() does
        // nothing.
        m_dm.reset();
        m_data.reset();
    }

    void codes()
    {
        QSet<QString> seen;
        for (int n = 0; n < 200; ++n) {
            const QString code = Invitations::newCode();
            // A new code must pass unchanged through the function that reads codes back, or a
            // guest could be handed one the desk would not recognise.
            QCOMPARE(Invitations::codeIn(code), code);
            seen.insert(code);
        }
        QCOMPARE(seen.size(), 200);
        QCOMPARE(Invitations::grouped(u"12345678901234567890"_s), u"1234 5678 9012 3456 7890"_s);
        // As any other SHA-256 program computes it.
        QCOMPARE(Invitations::codeHash(u"12345678901234567890"_s),
                 u"6ed645ef0e1abea1bf1e4e935ff04f9e18d39812387f63cda3415b46240f0405"_s);
        QCOMPARE(Invitations::codeIn(u" 1234 5678 9012 3456 7890 "_s), u"12345678901234567890"_s);
        // One digit short, hyphens in place of blanks, nothing at all, one digit too many, and a
        // letter O where the last zero should be. Blanks are the one separator accepted, and
        // anything else gives an empty result instead of a repaired code.
        for (const QString &bad : {u"1234 5678 9012 3456 789"_s, u"1234-5678-9012-3456-7890"_s, u""_s,
                                   u"123456789012345678901"_s, u"1234 5678 9012 3456 789O"_s})
            QVERIFY2(Invitations::codeIn(bad).isEmpty(), qPrintable(bad));
    }

    void whenAnInvitationHolds_data()
    {
        QTest::addColumn<Invitation>("invitation");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("reason");
        // The values are streamed in the order in which the columns were added, and their types
        // must match; Qt Test checks both only at run time.
        for (const HoldsCase &c : holdsCases())
            QTest::newRow(c.name) << c.invitation << c.day << c.time << c.state << c.reason;
    }

    void whenAnInvitationHolds()
    {
        QFETCH(Invitation, invitation);
        QFETCH(QDate, day);
        QFETCH(QTime, time);
        QFETCH(State, state);
        QFETCH(QString, reason);
        QCOMPARE(Invitations::stateAt(invitation, day, time), state);
        // The reason is asked for the expected state and not for the one computed above, so the
        // text is checked on its own terms.
        QCOMPARE(Invitations::reason(state, invitation, day), reason);
    }

    // The trigger of VISITAS counts an entry by the same rule: each case's
    // invitation stored as it is, and a real visit stored through
    // VISITAS_INS_UPD at the case's day and time, which the trigger reads.
    void theTriggerCountsAnEntryByTheSameRule()
    {
        start();
        FDQuery host(m_dm->FDConn, {u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. CLARA', 2)"_s});
        host.execute();
        // Names are gathered and compared once at the end, so a single run shows all the cases on
        // which the two rules part, not just the first.
        QStringList disagreements;
        int n = 0;
        for (const HoldsCase &c : holdsCases()) {
            const Invitation &i = c.invitation;
            // Written straight to the table and not through create(), which refuses past dates, as
            // these fixed ones will one day be, and which is no way to make an invitation already
            // used or cancelled.
            FDQuery insert(m_dm->FDConn,
                           {u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, DATA_INICIO, DATA_FIM, DIAS_SEMANA,"_s,
                            u"  HORA_INICIO, HORA_FIM, ENTRADAS, ENTRADAS_USADAS, SITUACAO)"_s,
                            u"VALUES (1, 2, :NOME, :INICIO, :FIM, :DIAS, :DE, :ATE, :ENTRADAS, :USADAS, :SITUACAO)"_s});
            insert.setParam(u"NOME"_s, QString::fromLatin1(c.name).toUpper().left(60));
            insert.setParam(u"INICIO"_s, i.first);
            insert.setParam(u"FIM"_s, i.last);
            // An empty weekday text is stored as NULL, the column's way of saying that no weekday
            // is excluded.
            insert.setParam(u"DIAS"_s, i.weekdays.isEmpty() ? QVariant() : QVariant(i.weekdays));
            insert.setParam(u"DE"_s, i.from);
            insert.setParam(u"ATE"_s, i.to);
            insert.setParam(u"ENTRADAS"_s, i.entries);
            insert.setParam(u"USADAS"_s, i.used);
            insert.setParam(u"SITUACAO"_s, i.cancelled ? u"CANCELADO"_s : u"ATIVO"_s);
            insert.execute();
            const int id = rows(u"SELECT MAX(ID) FROM CONVITES"_s).value(0).value(0).toInt();

            StoredProc *call = m_dm->SP_GravaVisita;
            // The procedure object belongs to m_dm and is shared by all turns of the loop, so what
            // the last case left in it is cleared first.
            call->clearParams();
            // A different visitor for each case: the first is 90001, the second 90002. The same
            // counter tells at the end how many visits there should be.
            call->setParam(u"CPF"_s, u"9%1"_s.arg(++n, 4, 10, QChar(u'0')));
            call->setParam(u"ID_LOCAL_VISITADO"_s, 2);
            call->setParam(u"DATA_VISITA"_s, c.day);
            call->setParam(u"HORA_VISITA"_s, c.time);
            call->setParam(u"CRACHA"_s, 0);
            call->setParam(u"SITUACAO_CRACHA"_s, u"ABERTO"_s);
            // The invitation is not a parameter of the procedure: its ID travels beside the call
            // as transaction context. It is cleared again after the call so that it cannot cling
            // to a later visit.
            call->setTransactionContext(u"CONVITE"_s, id);
            call->execProc();
            call->clearTransactionContext();
            // Counted means that the number grew beyond what the case began with. The unlimited
            // one goes from 40 to 41 and counts; the used-up one stays at 2 and does not.
            const bool counted =
                rows(u"SELECT ENTRADAS_USADAS FROM CONVITES WHERE ID = %1"_s.arg(id)).value(0).value(0).toInt() > i.used;
            // Three answers are held against each other: the trigger's, the table's and that of
            // stateAt().
            if (counted != (c.state == State::Holds) || counted != (Invitations::stateAt(i, c.day, c.time) == State::Holds))
                disagreements.append(QString::fromLatin1(c.name));
        }
        QCOMPARE(disagreements, QStringList());
        // Every visit is stored, also those whose invitation does not hold: the trigger declines
        // to count the entry but does not turn the visit away.
        QCOMPARE(rows(u"SELECT COUNT(*) FROM VISITAS"_s), QList<QStringList>{{QString::number(n)}});
    }

    // The rules of a new invitation, the same wherever it is asked for.
    void aNewInvitationIsRefusedForAReason_data()
    {
        QTest::addColumn<Invitation>("invitation");
        QTest::addColumn<QString>("refusal");
        const QDate today = QDate::currentDate();
        Invitation good;
        good.hostId = 1;
        good.guest = u"Otávio Reis"_s;
        good.first = good.last = today;
        // Changes a copy of the good invitation, so each row departs from it in the one point it
        // is about and the refusal can have no other cause.
        auto with = [&](auto change) {
            Invitation i = good;
            change(i);
            return i;
        };
        QTest::newRow("good") << good << QString();
        QTest::newRow("a night") << with([](Invitation &i) { i.from = QTime(22, 0), i.to = QTime(6, 0); }) << QString();
        // Blanks alone do not make a name.
        QTest::newRow("no name") << with([](Invitation &i) { i.guest = u"  "_s; }) << u"Informe o nome do convidado !!!"_s;
        QTest::newRow("emoji") << with([](Invitation &i) { i.obs = u"🎉"_s; })
                               << u"Há caracteres que não podem ser gravados (como emojis) em: Observações."_s;
        QTest::newRow("yesterday") << with([&](Invitation &i) { i.first = today.addDays(-1); })
                                   << u"A data não pode estar no passado."_s;
        // The last day is yesterday too, but since the first is today the answer is about their
        // order and not about the past.
        QTest::newRow("last before first") << with([&](Invitation &i) { i.last = today.addDays(-1); })
                                           << u"A data final não pode ser anterior à inicial !!!"_s;
        // Both ends count: today plus 89 days is a period of 90 days and passes, today plus 90 is
        // one of 91 and does not.
        QTest::newRow("90 days") << with([&](Invitation &i) { i.last = today.addDays(89); }) << QString();
        QTest::newRow("91 days") << with([&](Invitation &i) { i.last = today.addDays(90); })
                                 << u"O período não pode passar de 90 dias."_s;
        // For 529.982.247 the weighted sums are 295 and 347, with remainders 9 and 6 by 11, which
        // give the check digits 2 and 5. Ending in 26, the number has its last digit wrong.
        QTest::newRow("CPF check digits") << with([](Invitation &i) { i.document = u"529.982.247-26"_s; })
                                          << u"CPF inválido."_s;
        // A document that does not have the form of a CPF is taken as it is, without check digits.
        QTest::newRow("other document") << with([](Invitation &i) { i.document = u"MG-12.345.678"_s; }) << QString();
        QTest::newRow("one hour") << with([](Invitation &i) { i.from = QTime(8, 0); })
                                  << u"Informe as duas horas, ou nenhuma para o dia todo."_s;
        // Equal hours are neither a stretch of one day nor a night, so they are refused and not
        // read as the whole day; that is said by leaving both out.
        QTest::newRow("the same hour twice") << with([](Invitation &i) { i.from = i.to = QTime(8, 0); })
                                             << u"A hora final deve ser diferente da inicial."_s;
        QTest::newRow("1000 entries") << with([](Invitation &i) { i.entries = 1000; })
                                      << u"Informe o número de entradas (0 = sem limite)."_s;
        QTest::newRow("the car's older plate") << with([](Invitation &i) { i.plate = u"abc-1234"_s; }) << QString();
        QTest::newRow("a plate of neither form") << with([](Invitation &i) { i.plate = u"AB-12345"_s; })
                                                 << u"Placa inválida: use AAA1A23 ou AAA-1234."_s;
    }
    void aNewInvitationIsRefusedForAReason()
    {
        QFETCH(Invitation, invitation);
        QFETCH(QString, refusal);
        // The rule by itself comes first, before there is a database; an empty text means that the
        // invitation is accepted.
        QCOMPARE(Invitations::refusal(invitation, QDate::currentDate()).text, refusal);
        // create() applies it again, whoever calls it, and stores nothing.
        start();
        FDQuery host(m_dm->FDConn, {u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. CLARA', 2)"_s});
        host.execute();
        QString thrown;
        try {
            Invitations::create(*m_dm->FDConn, invitation, u"PORTARIA NORTE"_s);
        } catch (const DatabaseError &e) {
            thrown = e.message();
        }
        // For an accepted invitation both sides are empty, since nothing was thrown; otherwise the
        // exception must carry the very text that refusal() gave.
        QCOMPARE(thrown, refusal);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM CONVITES"_s), QList<QStringList>{{refusal.isEmpty() ? u"1"_s : u"0"_s}});
        // What is stored is tidied on the way in: the name in upper case, accents included, and
        // the plate abc-1234 as ABC1234. A missing plate is read as a dash, so that NULL can be
        // compared.
        if (refusal.isEmpty())
            QCOMPARE(rows(u"SELECT NOME, COALESCE(PLACA, '-') FROM CONVITES"_s),
                     (QList<QStringList>{{u"OTÁVIO REIS"_s, invitation.plate.isEmpty() ? u"-"_s : u"ABC1234"_s}}));
    }

    // The expected list of a morning still shows last evening's night,
    // until its end hour.
    void lastNightIsExpectedUntilItsEndHour()
    {
        start();
        FDQuery host(m_dm->FDConn, {u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. CLARA', 2)"_s});
        host.execute();
        FDQuery night(m_dm->FDConn, {u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, DATA_INICIO, DATA_FIM,"_s,
                                     u"  HORA_INICIO, HORA_FIM, ENTRADAS) VALUES (1, 2, 'CUIDADORA', :DIA, :DIA2,"_s,
                                     u"  '22:00', '06:00', 0)"_s});
        const QDate monday(2030, 3, 4);
        night.setParam(u"DIA"_s, monday);
        night.setParam(u"DIA2"_s, monday);
        night.execute();
        // The moment is handed in and not taken from the clock, so the test can walk through the
        // night minute by minute. Each guest comes back as name and hours in one text.
        auto guests = [&](const QDate &day, const QTime &now) {
            QStringList names;
            for (const Invitation &i : Invitations::expectedOn(*m_dm->FDConn, day, now))
                names.append(i.guest + u' ' + Invitations::hoursText(i));
            return names;
        };
        const QStringList shown{u"CUIDADORA 22:00 - 06:00"_s};
        QCOMPARE(guests(monday.addDays(-1), QTime(23, 0)), QStringList());
        // The guest is on Monday's list at 08:00 already, fourteen hours before the night begins:
        // the list shows who is expected that day, not who may enter at that moment.
        QCOMPARE(guests(monday, QTime(8, 0)), shown);
        QCOMPARE(guests(monday.addDays(1), QTime(5, 59)), shown);
        // The end hour itself still counts, as it does when the guest is let in; a minute later
        // the night is over and the guest leaves the list.
        QCOMPARE(guests(monday.addDays(1), QTime(6, 0)), shown);
        QCOMPARE(guests(monday.addDays(1), QTime(6, 1)), QStringList());
        QCOMPARE(guests(monday.addDays(2), QTime(1, 0)), QStringList());
    }

    // An inactive host's invitations are neither created, nor cancelled,
    // nor given a new code, whichever program asks.
    void anInactiveHostChangesNoInvitation()
    {
        start();
        // Invited while the host is still active, because create() would refuse it after the
        // update below.
        const int id = invite(1);
        FDQuery inactive(m_dm->FDConn, {u"UPDATE ANFITRIOES SET ATIVO = 'N'"_s});
        inactive.execute();
        // State and code hash joined in one text: a cancellation would change the first part and a
        // new code the second, so one comparison at the end covers both.
        const QString before = rows(u"SELECT SITUACAO || CODIGO_HASH FROM CONVITES"_s).value(0).value(0);
        Invitation i;
        i.hostId = 1;
        i.guest = u"OUTRO"_s;
        i.first = i.last = QDate::currentDate();
        const QList<std::function<void()>> asks{
            [&] { Invitations::create(*m_dm->FDConn, i, u"PORTARIA NORTE"_s); },
            [&] { Invitations::cancel(*m_dm->FDConn, id); },
            [&] { Invitations::replaceCode(*m_dm->FDConn, id); }};
        for (const auto &ask : asks) {
            QString thrown;
            try {
                ask();
            } catch (const DatabaseError &e) {
                thrown = e.message();
            }
            QCOMPARE(thrown, Invitations::inactiveHost());
        }
        QCOMPARE(rows(u"SELECT COUNT(*) FROM CONVITES"_s), QList<QStringList>{{u"1"_s}});
        QCOMPARE(rows(u"SELECT SITUACAO || CODIGO_HASH FROM CONVITES"_s).value(0).value(0), before);
    }

    // Where the trigger does not know nights yet, none is stored: its
    // mornings would be turned away at the gate.
    void nightsWaitForTheDatabaseUpgrade()
    {
        QFETCH_GLOBAL(int, access);
        // The access comes from the global table, so this test is called for each kind and does
        // its work for one of them.
        if (access != int(TestDatabase::Access::Embedded))
            QSKIP("the upgrade steps do not depend on the access");
        // With this step given to the fixture the database knows invitations but not yet nights,
        // which the two feature checks below confirm before anything is tried.
        m_data = std::make_unique<DataFixture>(TestDatabase::Access::Embedded, u"0045"_s);
        QVERIFY2(m_data->isValid(), qPrintable(m_data->error()));
        m_dm = std::make_unique<TDM>();
        QVERIFY(m_dm->FDConn->features().invitations());
        QVERIFY(!m_dm->FDConn->features().nightInvitations());
        FDQuery host(m_dm->FDConn, {u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. CLARA', 2)"_s});
        host.execute();
        Invitation i;
        i.hostId = 1;
        i.guest = u"VIGIA"_s;
        i.first = i.last = QDate::currentDate();
        i.from = QTime(22, 0);
        i.to = QTime(6, 0);
        QString thrown;
        try {
            Invitations::create(*m_dm->FDConn, i, u"PORTARIA NORTE"_s);
        } catch (const DatabaseError &e) {
            thrown = e.message();
        }
        QVERIFY2(thrown.contains(u"db/upgrade-database"_s), qPrintable(thrown));
        // Only the end hour changes: 22:00 to 23:00 lies within one evening and is accepted, which
        // shows that the refusal above was for the night and for nothing else.
        i.to = QTime(23, 0);
        QVERIFY(!Invitations::create(*m_dm->FDConn, i, u"PORTARIA NORTE"_s).isEmpty());
    }

    void theCodeIsStoredOnlyHashed()
    {
        start();
        const int id = invite(1);
        Q_UNUSED(id);
        // The code is given once, at creation; the row holds its hash alone.
        Invitation i;
        i.hostId = 1;
        i.guest = u"MARIA"_s;
        i.first = i.last = QDate::currentDate();
        const QString code = Invitations::create(*m_dm->FDConn, i, u"PORTARIA NORTE"_s);
        // All columns are read, so the code would be found in whichever of them it had been
        // written.
        const QList<QStringList> stored = rows(u"SELECT * FROM CONVITES WHERE NOME = 'MARIA'"_s);
        QCOMPARE(stored.size(), 1);
        // CHAR(64) comes back padded with blanks.
        QStringList values;
        for (const QString &value : stored.first())
            values.append(value.trimmed());
        QVERIFY(values.contains(Invitations::codeHash(code)));
        // The first eight digits are looked for and not the whole code, so that a shortened copy
        // of it would be noticed too.
        for (const QString &value : stored.first())
            QVERIFY2(!value.contains(code.left(8)), qPrintable(value));
        // The place was not set in invite(): the 2 comes from the host. The document has lost its
        // dots and dash, and the gatehouse handed to create() is kept as the one that made the
        // invitation.
        QCOMPARE(rows(u"SELECT CPF, ID_LOCALIDADE, SITUACAO, ENTRADAS_USADAS, CRIADO_POR FROM CONVITES WHERE ID = "_s
                      + QString::number(id)),
                 (QList<QStringList>{{u"12345678909"_s, u"2"_s, u"ATIVO"_s, u"0"_s, u"PORTARIA NORTE"_s}}));
    }

    void anEntryIsCountedWithItsVisitOrNotAtAll()
    {
        start();
        const int id = invite(1);
        // Refused for its badge: nothing written, the invitation unused.
        StoredProc *open = m_dm->SP_GravaVisita;
        // Another person's open visit takes badge 7 first, so the guest's own visit with the same
        // badge is refused for that alone.
        open->setParam(u"CPF"_s, u"999"_s);
        open->setParam(u"ID_LOCAL_VISITADO"_s, 1);
        open->setParam(u"DATA_VISITA"_s, QDate::currentDate());
        open->setParam(u"HORA_VISITA"_s, QTime(8, 0));
        open->setParam(u"CRACHA"_s, 7);
        open->setParam(u"SITUACAO_CRACHA"_s, u"ABERTO"_s);
        open->execProc();
        // The procedure object is shared through m_dm, so this visitor's values are removed before
        // the registration that follows.
        open->clearParams();
        QCOMPARE(VisitRegistration::record(*m_dm, visit(id, 7)), VisitRegistration::Outcome::BadgeInUse);
        QCOMPARE(rows(u"SELECT ENTRADAS_USADAS FROM CONVITES"_s), QList<QStringList>{{u"0"_s}});
        QCOMPARE(rows(u"SELECT COUNT(*) FROM CONVITES_USOS"_s), QList<QStringList>{{u"0"_s}});

        // Stored: one entry, with the visit's own date, time and gatehouse.
        QCOMPARE(VisitRegistration::record(*m_dm, visit(id)), VisitRegistration::Outcome::Registered);
        QCOMPARE(rows(u"SELECT ENTRADAS_USADAS FROM CONVITES"_s), QList<QStringList>{{u"1"_s}});
        // The join matches document, date and time together, so a row comes back only if the use
        // was recorded with exactly the values of its visit.
        QCOMPARE(rows(u"SELECT U.CPF, U.PORTARIA FROM CONVITES_USOS U JOIN VISITAS V ON V.CPF = U.CPF "_s
                      u"AND V.DATA_VISITA = U.DATA_VISITA AND V.HORA_VISITA = U.HORA_VISITA"_s),
                 (QList<QStringList>{{u"12345678909"_s, u"PORTARIA NORTE"_s}}));

        // Used up: the next visit is stored all the same, without it.
        QCOMPARE(VisitRegistration::record(*m_dm, visit(id)),
                 VisitRegistration::Outcome::RegisteredWithoutInvitation);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM VISITAS WHERE CPF = '12345678909'"_s), QList<QStringList>{{u"2"_s}});
        QCOMPARE(rows(u"SELECT ENTRADAS_USADAS FROM CONVITES"_s), QList<QStringList>{{u"1"_s}});
        QCOMPARE(rows(u"SELECT COUNT(*) FROM CONVITES_USOS"_s), QList<QStringList>{{u"1"_s}});

        // Cancelled meanwhile: the same.
        const int other = invite(0, u"555"_s);
        // This invitation has no limit of entries, so the cancellation is the one thing that can
        // keep it from being counted. It is set directly in the table, as if it had happened
        // between the reading of the code and the visit.
        FDQuery cancel(m_dm->FDConn, {u"UPDATE CONVITES SET SITUACAO = 'CANCELADO' WHERE ID = :ID"_s});
        cancel.setParam(u"ID"_s, other);
        cancel.execute();
        QCOMPARE(VisitRegistration::record(*m_dm, visit(other)),
                 VisitRegistration::Outcome::RegisteredWithoutInvitation);
        // A visit without an invitation counts nothing anywhere.
        QCOMPARE(VisitRegistration::record(*m_dm, visit(0)), VisitRegistration::Outcome::Registered);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM CONVITES_USOS"_s), QList<QStringList>{{u"1"_s}});
    }

    // Two desks register with the same single-entry invitation at the same
    // moment: both visits are stored, and the invitation counts one entry.
    void twoDesksAtOnceUseOneEntry()
    {
        start();
        const int id = invite(1);
        // The test's own connection is closed before the desks open theirs, leaving the two of
        // them alone to compete for the invitation.
        m_dm.reset();
        // The desks report on ready and then wait on go, so that connecting, which may take one
        // longer than the other, is over before the race begins.
        QSemaphore ready, go;
        // Each thread writes to its own place in these arrays, and they are read after both
        // threads have ended, so no lock is needed.
        VisitRegistration::Outcome outcomes[2] = {};
        QString failures[2];
        QList<QThread *> desks;
        for (int d = 0; d < 2; ++d) {
            // The number is captured by value because the loop goes on changing it while the
            // thread runs; the rest is shared by reference and outlives the threads, which are
            // waited for below.
            desks.append(QThread::create([&, d] {
                try {
                    TDM desk;
                    // Two people, so that only the invitation is shared.
                    VisitRecord v = visit(id);
                    // arg() replaces every %1 at once, so the documents are 111 and 222.
                    v.document = u"%1%1%1"_s.arg(d + 1);
                    v.gatehouse = u"PORTARIA %1"_s.arg(d);
                    desk.FDConn->features();   // connected before the start
                    ready.release();
                    go.acquire();
                    outcomes[d] = VisitRegistration::record(desk, v);
                } catch (const std::exception &e) {
                    failures[d] = QString::fromUtf8(e.what());
                    // Reported here as well, so that a desk that fails to connect does not keep
                    // the test waiting for the full 30 seconds.
                    ready.release();
                }
            }));
            desks.last()->start();
        }
        QVERIFY(ready.tryAcquire(2, 30000));
        go.release(2);
        for (QThread *t : desks) {
            QVERIFY(t->wait(60000));
            delete t;
        }
        QCOMPARE(failures[0], QString());
        QCOMPARE(failures[1], QString());
        QList<VisitRegistration::Outcome> seen{outcomes[0], outcomes[1]};
        // Either desk may win, so the outcomes are sorted before they are compared; what matters
        // is one of each kind.
        std::sort(seen.begin(), seen.end());
        QCOMPARE(seen, (QList<VisitRegistration::Outcome>{VisitRegistration::Outcome::Registered,
                                                          VisitRegistration::Outcome::RegisteredWithoutInvitation}));
        QCOMPARE(rows(u"SELECT COUNT(*) FROM VISITAS"_s), QList<QStringList>{{u"2"_s}});
        QCOMPARE(rows(u"SELECT ENTRADAS_USADAS FROM CONVITES"_s), QList<QStringList>{{u"1"_s}});
        // The desk that came second leaves no record of use behind, though its visit is among the
        // two stored.
        QCOMPARE(rows(u"SELECT COUNT(*) FROM CONVITES_USOS"_s), QList<QStringList>{{u"1"_s}});
    }
};

// Supplies main(). The include after it brings in the code moc generates for a class with Q_OBJECT
// declared in a .cpp, without which the test would not link.
QTEST_MAIN(TestInvitations)
#include "tst_invitations.moc"
