// Invitations: their codes, when one lets its guest in and why not, and the
// counting of each entry in the transaction of its visit, on real databases.
#include "../support/StationFixture.h"
#include "../support/TestDatabase.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/Invitations.h"
#include "data/StoredProc.h"
#include "data/U_DM.h"
#include "data/VisitRegistration.h"

#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using Invitations::Invitation;
using Invitations::State;

Q_DECLARE_METATYPE(Invitations::State)

namespace {

// Monday 14 December 2026; the invitation is good from the 10th to the
// 20th, Monday to Friday, 08:00 to 18:00, for two entries.
Invitation week()
{
    Invitation i;
    i.first = QDate(2026, 12, 10);
    i.last = QDate(2026, 12, 20);
    i.weekdays = u"NSSSSSN"_s;
    i.from = QTime(8, 0);
    i.to = QTime(18, 0);
    i.entries = 2;
    return i;
}

} // namespace

class TestInvitations : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<StationFixture> m_station;
    std::unique_ptr<TDM> m_dm;

    void start()
    {
        QFETCH_GLOBAL(int, access);
        m_db = std::make_unique<TestDatabase>(TestDatabase::Access(access), true);
        QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
        const QByteArray password = m_db->access() == TestDatabase::Access::Server
                                        ? "Password=" + TestDatabase::serverPassword().toUtf8() + "\r\n"
                                        : QByteArray();
        m_station = std::make_unique<StationFixture>(StationFixture::connection(m_db->server(), m_db->path(), password));
        m_dm = std::make_unique<TDM>();
        QVERIFY(m_dm->FDConn->isOpen());
        QVERIFY(m_dm->FDConn->features().invitations());
    }

    QList<QStringList> rows(const QString &sql)
    {
        FDConnection other;
        m_db->configure(&other);
        return TestDatabase::rows(&other, {sql});
    }

    // Host 1 of place 2, and an invitation of the guest's document for today.
    int invite(int entries, const QString &document = u"123.456.789-09"_s)
    {
        FDQuery host(m_dm->FDConn, {u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. CLARA', 2)"_s});
        if (rows(u"SELECT COUNT(*) FROM ANFITRIOES"_s) == QList<QStringList>{{u"0"_s}})
            host.execute();
        Invitation i;
        i.hostId = 1;
        i.guest = u"JOÃO CONVIDADO"_s;
        i.document = document;
        i.first = QDate::currentDate();
        i.last = QDate::currentDate().addDays(1);
        i.entries = entries;
        Invitations::create(*m_dm->FDConn, i, u"PORTARIA NORTE"_s);
        return rows(u"SELECT MAX(ID) FROM CONVITES"_s).value(0).value(0).toInt();
    }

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
        TestDatabase::addAccessRows();
    }

    void cleanup()
    {
        m_dm.reset();
        m_station.reset();
        m_db.reset();
    }

    void codes()
    {
        QSet<QString> seen;
        for (int n = 0; n < 200; ++n) {
            const QString code = Invitations::newCode();
            QCOMPARE(Invitations::codeIn(code), code);
            seen.insert(code);
        }
        QCOMPARE(seen.size(), 200);
        QCOMPARE(Invitations::grouped(u"12345678901234567890"_s), u"1234 5678 9012 3456 7890"_s);
        // As any other SHA-256 program computes it.
        QCOMPARE(Invitations::codeHash(u"12345678901234567890"_s),
                 u"6ed645ef0e1abea1bf1e4e935ff04f9e18d39812387f63cda3415b46240f0405"_s);
        QCOMPARE(Invitations::codeIn(u" 1234 5678 9012 3456 7890 "_s), u"12345678901234567890"_s);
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
        const QDate monday(2026, 12, 14);
        Invitation cancelled = week();
        cancelled.cancelled = true;
        Invitation used = week();
        used.used = 2;
        Invitation unlimited = week();
        unlimited.entries = 0;
        unlimited.used = 40;
        Invitation allDay = week();
        allDay.from = allDay.to = QTime();
        allDay.weekdays.clear();
        QTest::newRow("inside everything") << week() << monday << QTime(9, 30) << State::Holds << QString();
        QTest::newRow("first minute") << week() << monday << QTime(8, 0) << State::Holds << QString();
        QTest::newRow("last minute") << week() << monday << QTime(18, 0) << State::Holds << QString();
        QTest::newRow("before the hours") << week() << monday << QTime(7, 59) << State::OutOfHours
                                          << u"Convite fora do horário: válido das 08:00 às 18:00."_s;
        QTest::newRow("after the hours") << week() << monday << QTime(18, 0, 1) << State::OutOfHours
                                         << u"Convite fora do horário: válido das 08:00 às 18:00."_s;
        QTest::newRow("Sunday not allowed") << week() << QDate(2026, 12, 13) << QTime(9, 0) << State::NotThisDay
                                            << u"Convite não vale hoje (domingo)."_s;
        QTest::newRow("Saturday not allowed") << week() << QDate(2026, 12, 19) << QTime(9, 0) << State::NotThisDay
                                              << u"Convite não vale hoje (sábado)."_s;
        QTest::newRow("before the period") << week() << QDate(2026, 12, 9) << QTime(9, 0) << State::OutOfPeriod
                                           << u"Convite fora do período: válido de 10/12/2026 a 20/12/2026."_s;
        QTest::newRow("after the period") << week() << QDate(2026, 12, 21) << QTime(9, 0) << State::OutOfPeriod
                                          << u"Convite fora do período: válido de 10/12/2026 a 20/12/2026."_s;
        QTest::newRow("cancelled wins") << cancelled << QDate(2026, 12, 21) << QTime(3, 0) << State::Cancelled
                                        << u"Convite cancelado pelo anfitrião."_s;
        QTest::newRow("used up") << used << monday << QTime(9, 0) << State::UsedUp << u"Convite já utilizado."_s;
        QTest::newRow("no limit") << unlimited << monday << QTime(9, 0) << State::Holds << QString();
        QTest::newRow("all day, every day") << allDay << QDate(2026, 12, 13) << QTime(23, 59) << State::Holds
                                            << QString();
    }

    void whenAnInvitationHolds()
    {
        QFETCH(Invitation, invitation);
        QFETCH(QDate, day);
        QFETCH(QTime, time);
        QFETCH(State, state);
        QFETCH(QString, reason);
        QCOMPARE(Invitations::stateAt(invitation, day, time), state);
        QCOMPARE(Invitations::reason(state, invitation, day), reason);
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
        const QList<QStringList> stored = rows(u"SELECT * FROM CONVITES WHERE NOME = 'MARIA'"_s);
        QCOMPARE(stored.size(), 1);
        // CHAR(64) comes back padded with blanks.
        QStringList values;
        for (const QString &value : stored.first())
            values.append(value.trimmed());
        QVERIFY(values.contains(Invitations::codeHash(code)));
        for (const QString &value : stored.first())
            QVERIFY2(!value.contains(code.left(8)), qPrintable(value));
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
        open->setParam(u"CPF"_s, u"999"_s);
        open->setParam(u"ID_LOCAL_VISITADO"_s, 1);
        open->setParam(u"DATA_VISITA"_s, QDate::currentDate());
        open->setParam(u"HORA_VISITA"_s, QTime(8, 0));
        open->setParam(u"CRACHA"_s, 7);
        open->setParam(u"SITUACAO_CRACHA"_s, u"ABERTO"_s);
        open->execProc();
        open->clearParams();
        QCOMPARE(VisitRegistration::record(*m_dm, visit(id, 7)), VisitRegistration::Outcome::BadgeInUse);
        QCOMPARE(rows(u"SELECT ENTRADAS_USADAS FROM CONVITES"_s), QList<QStringList>{{u"0"_s}});
        QCOMPARE(rows(u"SELECT COUNT(*) FROM CONVITES_USOS"_s), QList<QStringList>{{u"0"_s}});

        // Stored: one entry, with the visit's own date, time and gatehouse.
        QCOMPARE(VisitRegistration::record(*m_dm, visit(id)), VisitRegistration::Outcome::Registered);
        QCOMPARE(rows(u"SELECT ENTRADAS_USADAS FROM CONVITES"_s), QList<QStringList>{{u"1"_s}});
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
        m_dm.reset();
        QSemaphore ready, go;
        VisitRegistration::Outcome outcomes[2] = {};
        QString failures[2];
        QList<QThread *> desks;
        for (int d = 0; d < 2; ++d) {
            desks.append(QThread::create([&, d] {
                try {
                    TDM desk;
                    // Two people, so that only the invitation is shared.
                    VisitRecord v = visit(id);
                    v.document = u"%1%1%1"_s.arg(d + 1);
                    v.gatehouse = u"PORTARIA %1"_s.arg(d);
                    desk.FDConn->features();   // connected before the start
                    ready.release();
                    go.acquire();
                    outcomes[d] = VisitRegistration::record(desk, v);
                } catch (const std::exception &e) {
                    failures[d] = QString::fromUtf8(e.what());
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
        std::sort(seen.begin(), seen.end());
        QCOMPARE(seen, (QList<VisitRegistration::Outcome>{VisitRegistration::Outcome::Registered,
                                                          VisitRegistration::Outcome::RegisteredWithoutInvitation}));
        QCOMPARE(rows(u"SELECT COUNT(*) FROM VISITAS"_s), QList<QStringList>{{u"2"_s}});
        QCOMPARE(rows(u"SELECT ENTRADAS_USADAS FROM CONVITES"_s), QList<QStringList>{{u"1"_s}});
        QCOMPARE(rows(u"SELECT COUNT(*) FROM CONVITES_USOS"_s), QList<QStringList>{{u"1"_s}});
    }
};

QTEST_MAIN(TestInvitations)
#include "tst_invitations.moc"
