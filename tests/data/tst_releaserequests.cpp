// A desk's request to release a visitor, answered by the host: the first
// answer counts, once; a late, withdrawn or foreign answer changes nothing;
// a release lets one visit in, tied in the visit's own transaction.
#include "../support/DataFixture.h"

#include "data/FDConnection.h"
#include "data/HostAccounts.h"
#include "data/ReleaseRequests.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;
using ReleaseRequests::State;

class TestReleaseRequests : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataFixture> m_data;

    FDConnection &conn() { return m_data->connection(); }
    QString value(const QString &sql) { return m_data->value(sql); }

    int ask(int host = 1, int seconds = 120, const QByteArray &photo = "jpeg")
    {
        ReleaseRequests::Request r;
        r.hostId = host;
        r.placeId = 2;
        r.gatehouse = u"PORTARIA LESTE"_s;
        r.name = u"Entregador Silva"_s;
        r.company = u"Móveis Ltda"_s;
        r.photo = photo;
        return ReleaseRequests::ask(conn(), r, seconds);
    }

    // A visit stored the way a desk stores one, naming the request.
    void visit(int request)
    {
        conn().runInTransaction([&](QSqlQuery &q) {
            if (!q.exec(u"SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'LIBERACAO', %1) FROM RDB$DATABASE"_s.arg(request))
                || !q.next())
                return q.lastError();
            if (!q.exec(u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, HORA_VISITA, CRACHA, SITUACAO_CRACHA) "
                        u"VALUES ('111', 2, CURRENT_DATE, CURRENT_TIME, 0, 'ABERTO')"_s))
                return q.lastError();
            return QSqlError();
        });
    }

private slots:
    void initTestCase_data() { TestDatabase::addAccessRows(); }

    void init()
    {
        m_data = std::make_unique<DataFixture>(DataFixture::accessOfRow());
        QVERIFY2(m_data->isValid(), qPrintable(m_data->error()));
        for (const char *host : {"'SRA. CLARA', 2", "'SR. MENDES', 2", "'SEM CONTA', 2", "'OUTRO PRÉDIO', 3"})
            m_data->execute(u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES (%1)"_s.arg(QString::fromUtf8(host)));
        HostAccounts::newTemporaryPassword(conn(), 1, u"clara"_s);
        HostAccounts::newTemporaryPassword(conn(), 2, u"mendes"_s);
        HostAccounts::newTemporaryPassword(conn(), 4, u"outro"_s);
    }
    void cleanup() { m_data.reset(); }

    // Only the active hosts of the place who sign in to the page are asked.
    void theHostsOfAPlaceWithAnAccount()
    {
        m_data->execute(u"UPDATE ANFITRIOES SET ATIVO = 'N' WHERE ID = 2"_s);
        const QList<ReleaseRequests::Host> hosts = ReleaseRequests::hostsOf(conn(), 2);
        QCOMPARE(hosts.size(), 1);
        QCOMPARE(hosts.at(0).name, u"SRA. CLARA"_s);
        QVERIFY(ReleaseRequests::hostsOf(conn(), 1).isEmpty());
    }

    // The first answer counts; a second, another host's, one after the desk
    // withdrew or after the time ran out changes nothing.
    void theFirstAnswerCounts_data()
    {
        QTest::addColumn<QString>("before");   // what happens first
        QTest::addColumn<bool>("release");
        QTest::addColumn<int>("answeredBy");
        QTest::addColumn<bool>("counts");
        QTest::addColumn<int>("state");
        QTest::newRow("released") << QString() << true << 1 << true << int(State::Released);
        QTest::newRow("refused") << QString() << false << 1 << true << int(State::Refused);
        QTest::newRow("another host") << QString() << true << 2 << false << int(State::Pending);
        QTest::newRow("answered already") << u"refused"_s << true << 1 << false << int(State::Refused);
        QTest::newRow("withdrawn by the desk") << u"cancelled"_s << true << 1 << false << int(State::Cancelled);
        QTest::newRow("time ran out") << u"expired"_s << true << 1 << false << int(State::Expired);
    }
    void theFirstAnswerCounts()
    {
        QFETCH(QString, before);
        QFETCH(bool, release);
        QFETCH(int, answeredBy);
        QFETCH(bool, counts);
        QFETCH(int, state);
        const int id = ask(1, before == u"expired"_s ? 1 : 120);
        QCOMPARE(ReleaseRequests::byId(conn(), id).state, State::Pending);
        if (before == u"refused"_s)
            QVERIFY(ReleaseRequests::answer(conn(), id, 1, false));
        else if (before == u"cancelled"_s)
            QVERIFY(ReleaseRequests::cancel(conn(), id));
        else if (before == u"expired"_s)
            QTest::qWait(1200);
        QCOMPARE(ReleaseRequests::answer(conn(), id, answeredBy, release), counts);
        const ReleaseRequests::Request r = ReleaseRequests::byId(conn(), id);
        QCOMPARE(int(r.state), state);
        QCOMPARE(r.answeredAt.isValid(), state != int(State::Pending));
        QCOMPARE(ReleaseRequests::cancel(conn(), id), state == int(State::Pending));
    }

    // Two answers at once, from two connections: one wins.
    void twoAnswersAtOnce()
    {
        const int id = ask();
        std::atomic<int> won{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> hosts;
        for (bool release : {true, false})
            hosts.emplace_back([&, release] {
                FDConnection own;
                m_data->database().configure(&own);
                own.open();
                while (!go)
                    std::this_thread::yield();
                if (ReleaseRequests::answer(own, id, 1, release))
                    ++won;
                own.close();
            });
        go = true;
        for (auto &t : hosts)
            t.join();
        QCOMPARE(won.load(), 1);
        QVERIFY(ReleaseRequests::byId(conn(), id).state != State::Pending);
    }

    // The host sees their own pending requests in their time, the oldest
    // first, and the photo of their own only.
    void aHostsPendingRequests()
    {
        const int first = ask(1);
        const int other = ask(2);
        const int late = ask(1, 1);
        const int second = ask(1, 120, QByteArray());
        QTest::qWait(1200);
        const QList<ReleaseRequests::Request> pending = ReleaseRequests::pendingOf(conn(), 1);
        QCOMPARE(pending.size(), 2);
        QCOMPARE(pending.at(0).id, first);
        QCOMPARE(pending.at(1).id, second);
        QCOMPARE(pending.at(0).name, u"ENTREGADOR SILVA"_s);
        QCOMPARE(pending.at(0).company, u"Móveis Ltda"_s);
        QVERIFY(pending.at(0).hasPhoto && !pending.at(1).hasPhoto);
        QCOMPARE(ReleaseRequests::byId(conn(), late).state, State::Expired);
        QCOMPARE(ReleaseRequests::photoOf(conn(), first, 1), QByteArray("jpeg"));
        QVERIFY(ReleaseRequests::photoOf(conn(), other, 1).isEmpty());
    }

    // A release lets one visit in, tied in the visit's transaction; a
    // request not released ties nothing.
    void aReleaseLetsOneVisitIn()
    {
        const int released = ask();
        const int refused = ask();
        QVERIFY(ReleaseRequests::answer(conn(), released, 1, true));
        QVERIFY(ReleaseRequests::answer(conn(), refused, 1, false));
        visit(released);
        const qint64 first = value(u"SELECT MAX(ID) FROM VISITAS"_s).toLongLong();
        QVERIFY(first > 0);
        QCOMPARE(ReleaseRequests::byId(conn(), released).visitId, first);
        visit(released);
        QCOMPARE(ReleaseRequests::byId(conn(), released).visitId, first);
        visit(refused);
        QCOMPARE(ReleaseRequests::byId(conn(), refused).visitId, 0);
        QCOMPARE(value(u"SELECT COUNT(*) FROM VISITAS"_s), u"3"_s);
    }

    // The photo goes a day after the answer or the end of its time; the
    // row stays as the record.
    void thePhotoGoesADayAfterTheAnswer()
    {
        const int answered = ask();
        const int recent = ask();
        const int pending = ask();
        QVERIFY(ReleaseRequests::answer(conn(), answered, 1, true));
        QVERIFY(ReleaseRequests::answer(conn(), recent, 1, false));
        m_data->execute(u"UPDATE LIBERACOES SET RESPONDIDO_EM = DATEADD(-25 HOUR TO CURRENT_TIMESTAMP) WHERE ID = %1"_s
                            .arg(answered));
        ReleaseRequests::tidy(conn());
        QVERIFY(ReleaseRequests::byId(conn(), answered, true).photo.isEmpty());
        QCOMPARE(ReleaseRequests::byId(conn(), answered).state, State::Released);
        QCOMPARE(ReleaseRequests::byId(conn(), recent, true).photo, QByteArray("jpeg"));
        QCOMPARE(ReleaseRequests::byId(conn(), pending, true).photo, QByteArray("jpeg"));
    }

    // A database before the steps has no requests to offer.
    void aDatabaseWithoutTheSteps()
    {
        DataFixture older(DataFixture::accessOfRow(), u"0056"_s);
        QVERIFY2(older.isValid(), qPrintable(older.error()));
        QVERIFY(!older.connection().features().releaseRequests());
        QVERIFY(conn().features().releaseRequests());
    }
};

QTEST_GUILESS_MAIN(TestReleaseRequests)
#include "tst_releaserequests.moc"
