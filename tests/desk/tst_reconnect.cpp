// A desk survives a restart of the database server: the next operation
// reconnects once instead of failing. A database the server cannot write is
// reported and the desk goes on once it can. Restarts the server on
// 127.0.0.1, so it runs alone and needs the rights scripts/test has.
// A registration whose answer is lost with its connection is settled by
// looking for the visit: the connection runs through a relay on 127.0.0.1
// that cuts it at a moment the test holds the server at.
#include "../support/DeskFixture.h"
#include "../support/Typing.h"

#include "data/DatabaseError.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/U_DM.h"
#include "desk/DeskStartup.h"
#include "ui/PictureBox.h"
#include "desk/uFormPrincipal.h"
#include "ui/Jpeg.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

bool serverListens()
{
    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, 3050);
    return socket.waitForConnected(500);
}

// Relays every connection made to its port on 127.0.0.1 to the server at
// 127.0.0.1:3050, in a thread of its own (the desk blocks its own thread
// while it waits for an answer). On request it cuts every connection at the
// desk's next request, without forwarding it; holds back the server's
// answers; or cuts every connection at once.
class CuttingRelay
{
public:
    enum class Mode { Relay, CutAtNextRequest, HoldAnswers };

    CuttingRelay()
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(&m_context, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }
    ~CuttingRelay()
    {
        QMetaObject::invokeMethod(&m_context, [this] { qDeleteAll(m_context.children()); },
                                  Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_port; }
    int cuts() const { return m_cuts; }
    void setMode(Mode mode) { m_mode = mode; }
    void cutNow()
    {
        QMetaObject::invokeMethod(&m_context, [this] { cut(); }, Qt::QueuedConnection);
    }

private:
    void listen()
    {
        auto *listener = new QTcpServer(&m_context);
        QObject::connect(listener, &QTcpServer::newConnection, &m_context, [this, listener] {
            while (QTcpSocket *client = listener->nextPendingConnection()) {
                client->setParent(&m_context);
                auto *server = new QTcpSocket(&m_context);
                server->connectToHost(QHostAddress::LocalHost, 3050);
                server->waitForConnected(5000);
                m_links.append(qMakePair(client, server));
                QObject::connect(client, &QTcpSocket::readyRead, &m_context, [this, client, server] {
                    const QByteArray data = client->readAll();
                    if (m_mode == Mode::CutAtNextRequest)
                        cut();
                    else
                        server->write(data);
                });
                QObject::connect(server, &QTcpSocket::readyRead, &m_context, [this, client, server] {
                    const QByteArray data = server->readAll();
                    if (m_mode != Mode::HoldAnswers)
                        client->write(data);
                });
            }
        });
        listener->listen(QHostAddress::LocalHost, 0);
        m_port = listener->serverPort();
    }

    void cut()
    {
        m_mode = Mode::Relay;
        for (const auto &[client, server] : std::exchange(m_links, {})) {
            client->abort();
            server->abort();
            client->deleteLater();
            server->deleteLater();
        }
        ++m_cuts;
    }

    QThread m_thread;
    QObject m_context;
    QList<QPair<QTcpSocket *, QTcpSocket *>> m_links;
    std::atomic<Mode> m_mode{Mode::Relay};
    std::atomic<int> m_cuts{0};
    quint16 m_port = 0;
};

// Whether the statement finds a row for the value, in a transaction of its
// own.
bool found(FDConnection &connection, const QString &sql, const QString &value)
{
    QSqlDatabase db = connection.database();
    if (!db.transaction())
        throw FDConnection::error(db.lastError());
    bool result = false;
    {
        QSqlQuery query(db);
        if (!query.prepare(sql))
            throw FDConnection::error(query.lastError());
        query.bindValue(0, value);
        if (!query.exec())
            throw FDConnection::error(query.lastError());
        result = query.next();
    }
    db.commit();
    return result;
}

void execute(FDConnection &connection, const QString &sql)
{
    QSqlDatabase db = connection.database();
    db.transaction();
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw FDConnection::error(query.lastError());
    query.finish();
    db.commit();
}

} // namespace

class TestReconnect : public QObject
{
    Q_OBJECT

    // One desk through the server on 127.0.0.1 for every function: each
    // goes on from where the one before left the desk.
    DeskFixture m_desk;

    TestDatabase &database() const { return m_desk.data->database(); }

    bool startDesk() { return m_desk.start("NomePortaria=SUL\r\n"); }

    // Stops the server and starts it again, as an administrator's restart
    // does, under the desk's open connection.
    void restartServer()
    {
        QProcess::execute(u"pkill"_s, {u"-x"_s, u"fbguard"_s});
        QProcess::execute(u"pkill"_s, {u"-x"_s, u"firebird"_s});
        QTRY_VERIFY_WITH_TIMEOUT(!serverListens(), 20000);
        QVERIFY(TestDatabase::startServer());
        QTRY_VERIFY_WITH_TIMEOUT(serverListens(), 20000);
    }

    // The documents of the stored visits that start with the prefix, read
    // over a connection of their own.
    QStringList storedVisits(const QString &prefix) const
    {
        FDConnection other;
        database().configure(&other);
        FDQuery visits(&other, {u"SELECT CPF FROM VISITAS WHERE CPF STARTING WITH :P ORDER BY CPF"_s});
        visits.setParam(u"P"_s, prefix);
        visits.open();
        QStringList documents;
        for (int row = 0; row < visits.recordCount(); ++row)
            documents.append(visits.value(row, u"CPF"_s).toString());
        return documents;
    }

    void registerVisit(ModalAnswerer &answerer, const QString &document)
    {
        FormPrincipal->txtDocto->setText(document);
        FormPrincipal->txtNome->setText(u"VISITANTE "_s + document);
        FormPrincipal->DBLookupComboBox_Localidades->setKeyValue(1);
        QImage img(32, 32, QImage::Format_RGB888);
        img.fill(Qt::gray);
        FormPrincipal->BuscaFoto(Jpeg::encode(img, 90), FormPrincipal->imgFotoCapturada);
        answerer.clear();
        QTest::mouseClick(FormPrincipal->btnGravar, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        if (geteuid() != 0)
            QSKIP("restarting the server needs root, as scripts/test runs it");
        DeskStartup::initialise(*qApp);
        m_desk.data = std::make_unique<DataFixture>(TestDatabase::Access::Server);
        QVERIFY2(m_desk.data->isValid(), qPrintable(m_desk.data->error()));
    }

    void cleanupTestCase()
    {
        m_desk.finish();
    }

    void registersAgainAfterTheServerRestarted()
    {
        QVERIFY(startDesk());
        QVERIFY(DM->FDConn->isOpen());
        ModalAnswerer &answerer = *m_desk.answerer;

        registerVisit(answerer, u"1001"_s);
        QCOMPARE(answerer.texts(), QStringList{u"Visita Registrado com sucesso !!!"_s});

        restartServer();

        registerVisit(answerer, u"1002"_s);
        QCOMPARE(answerer.texts(), QStringList{u"Visita Registrado com sucesso !!!"_s});

        restartServer();

        // A read reconnects the same way.
        DM->qryNroCrachaAberto->close();
        DM->qryNroCrachaAberto->setParam(0, 1);
        DM->qryNroCrachaAberto->open();

        QCOMPARE(storedVisits(u"100"_s), (QStringList{u"1001"_s, u"1002"_s}));
    }

    // The server opens the file anew once no desk holds it: a folder without
    // write permission changes nothing, a file without it refuses every
    // connection with the server's text, and the desk works again, without
    // a restart, once the file is writable.
    void readOnlyDatabaseIsReportedAndTheDeskGoesOnOnceWritable()
    {
        QVERIFY(FormPrincipal);
        ModalAnswerer &answerer = *m_desk.answerer;
        const QString folder = database().folder();
        const QString file = database().path();
        const auto writable = QFile::permissions(folder);
        const auto fileWritable = QFile::permissions(file);
        const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                              | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
        auto restore = qScopeGuard([&] {
            QFile::setPermissions(folder, writable);
            QFile::setPermissions(file, fileWritable);
        });

        DM->FDConn->close();
        QVERIFY(QFile::setPermissions(folder, readOnly));
        registerVisit(answerer, u"2001"_s);
        QCOMPARE(answerer.texts(), QStringList{u"Visita Registrado com sucesso !!!"_s});

        DM->FDConn->close();
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        registerVisit(answerer, u"2002"_s);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().caption, u"Quelmora"_s);   // the standard error box
        QCOMPARE(answerer.seen().first().icon, QMessageBox::Critical);
        QVERIFY2(answerer.seen().first().text.contains(u"no permission for read-write access"_s),
                 qPrintable(answerer.seen().first().text));
        QCOMPARE(FormPrincipal->txtNome->text(), u"VISITANTE 2002"_s);   // kept for another try

        QVERIFY(QFile::setPermissions(file, fileWritable));
        QVERIFY(QFile::setPermissions(folder, writable));
        answerer.clear();
        QTest::mouseClick(FormPrincipal->btnGravar, Qt::LeftButton);
        QCOMPARE(answerer.texts(), QStringList{u"Visita Registrado com sucesso !!!"_s});

        QCOMPARE(storedVisits(u"200"_s), (QStringList{u"2001"_s, u"2002"_s}));
    }

    void lostAnswerIsSettledByLookingForTheVisit_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("commitDelivered");
        QTest::newRow("commit delivered, answer lost") << u"7001"_s << true;
        QTest::newRow("commit never delivered") << u"7002"_s << false;
    }

    // The server is held by a row lock at a trigger of the test's own: for
    // "7001" in the commit itself (the commit has reached the server), for
    // "7002" inside the visit's insert (before the desk could ask for the
    // commit). Once the desk is seen waiting there, the relay is told what to
    // do and the lock is let go: for 7001 the server's answer to the commit
    // is held back and the connection is cut once the visit is committed;
    // for 7002 the desk's next request, whatever it is, is not forwarded and
    // the connection is cut, so the commit never reaches the server.
    void lostAnswerIsSettledByLookingForTheVisit()
    {
        QFETCH(QString, document);
        QFETCH(bool, commitDelivered);
        if (!FormPrincipal)
            QVERIFY(startDesk());
        if (!m_gateInstalled) {
            FDConnection admin;
            database().configure(&admin);
            // CUT_SEEN tells the test, through a transaction of its own,
            // that the desk has reached the gate; CUT_GATE is the row lock.
            execute(admin, u"CREATE TABLE CUT_GATE (N INTEGER)"_s);
            execute(admin, u"CREATE TABLE CUT_SEEN (CPF VARCHAR(20))"_s);
            execute(admin, u"INSERT INTO CUT_GATE VALUES (0)"_s);
            execute(admin, u"CREATE TRIGGER CUT_AT_INSERT FOR VISITAS AFTER INSERT AS "
                           u"DECLARE VARIABLE R INTEGER; "
                           u"BEGIN "
                           u"  IF (NEW.CPF = '7001') THEN R = RDB$SET_CONTEXT('USER_TRANSACTION', 'CUT', NEW.CPF); "
                           u"  IF (NEW.CPF = '7002') THEN BEGIN "
                           u"    IN AUTONOMOUS TRANSACTION DO INSERT INTO CUT_SEEN VALUES (NEW.CPF); "
                           u"    UPDATE CUT_GATE SET N = N + 1; "
                           u"  END "
                           u"END"_s);
            execute(admin, u"CREATE TRIGGER CUT_AT_COMMIT ON TRANSACTION COMMIT AS "
                           u"DECLARE VARIABLE CPF VARCHAR(20); "
                           u"BEGIN "
                           u"  CPF = RDB$GET_CONTEXT('USER_TRANSACTION', 'CUT'); "
                           u"  IF (CPF IS NOT NULL) THEN BEGIN "
                           u"    IN AUTONOMOUS TRANSACTION DO INSERT INTO CUT_SEEN VALUES (:CPF); "
                           u"    UPDATE CUT_GATE SET N = N + 1; "
                           u"  END "
                           u"END"_s);
            m_gateInstalled = true;
        }

        CuttingRelay relay;
        QVERIFY(relay.port() > 0);
        const QString server = DM->FDConn->param(u"Server"_s);
        DM->FDConn->close();
        DM->FDConn->setParam(u"Server"_s, u"127.0.0.1/%1"_s.arg(relay.port()));
        auto restore = qScopeGuard([&] {
            DM->FDConn->close();
            DM->FDConn->setParam(u"Server"_s, server);
        });

        std::atomic<bool> gateHeld = false;
        QString failure;
        std::thread holder([&] {
            FDConnection gate;
            FDConnection monitor;
            database().configure(&gate);
            database().configure(&monitor);
            try {
                QSqlDatabase db = gate.database();
                db.transaction();
                {
                    QSqlQuery lock(db);
                    if (!lock.exec(u"UPDATE CUT_GATE SET N = N + 1"_s))
                        throw FDConnection::error(lock.lastError());
                }
                gateHeld = true;
                QElapsedTimer timer;
                timer.start();
                bool waiting = false;
                while (!(waiting = found(monitor, u"SELECT 1 FROM CUT_SEEN WHERE CPF = ?"_s, document))
                       && timer.elapsed() < 20000)
                    QThread::msleep(10);
                if (waiting)
                    relay.setMode(commitDelivered ? CuttingRelay::Mode::HoldAnswers
                                                  : CuttingRelay::Mode::CutAtNextRequest);
                else
                    failure = u"the desk never reached the gate"_s;
                db.rollback();
                if (waiting && commitDelivered) {
                    timer.restart();
                    while (!found(monitor, u"SELECT 1 FROM VISITAS WHERE CPF = ?"_s, document)
                           && timer.elapsed() < 20000)
                        QThread::msleep(10);
                    relay.cutNow();
                }
            } catch (const DatabaseError &e) {
                failure = e.message();
                gateHeld = true;
            }
        });
        auto join = qScopeGuard([&] { holder.join(); });
        QTRY_VERIFY(gateHeld);

        ModalAnswerer &answerer = *m_desk.answerer;
        registerVisit(answerer, document);
        join.dismiss();
        holder.join();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(relay.cuts(), 1);

        if (commitDelivered) {
            QCOMPARE(answerer.texts(), QStringList{u"Visita Registrado com sucesso !!!"_s});
            QCOMPARE(FormPrincipal->txtDocto->text(), QString());   // cleared as after any success
            QCOMPARE(storedVisits(document), QStringList{document});
        } else {
            QCOMPARE(answerer.seen().size(), 1);
            QCOMPARE(answerer.seen().first().caption, u"Quelmora"_s);   // the standard error box
            QVERIFY2(FDConnection::isConnectionLost(0, answerer.seen().first().text),
                     qPrintable(answerer.seen().first().text));
            QCOMPARE(FormPrincipal->txtDocto->text(), document);   // kept for another try
            QCOMPARE(storedVisits(document), QStringList());
        }
    }

private:
    bool m_gateInstalled = false;
};

QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
