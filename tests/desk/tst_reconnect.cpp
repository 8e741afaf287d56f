// A desk survives a restart of the database server: the next operation
// reconnects once instead of failing. A database the server cannot write is
// reported and the desk goes on once it can. Restarts the server on
// 127.0.0.1, so it runs alone and needs the rights scripts/test has.
#include "../support/ModalAnswerer.h"
#include "../support/StationFixture.h"
#include "../support/TestDatabase.h"
#include "../support/Typing.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/U_DM.h"
#include "desk/DeskStartup.h"
#include "desk/devices/Jpeg.h"
#include "desk/devices/PictureBox.h"
#include "desk/uFormPrincipal.h"

#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QtTest>

#include <unistd.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

bool serverListens()
{
    QTcpSocket socket;
    socket.connectToHost(u"127.0.0.1"_s, 3050);
    return socket.waitForConnected(500);
}

} // namespace

class TestReconnect : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<StationFixture> m_station;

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
        m_db->configure(&other);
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
        m_db = std::make_unique<TestDatabase>(TestDatabase::Access::Server, true);
        QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
        m_station = std::make_unique<StationFixture>(StationFixture::connection(
            m_db->server(), m_db->path(),
            "Password=" + TestDatabase::serverPassword().toUtf8()
                + "\r\n[Parametros]\r\nCameraDemonstracao=SIM\r\nNomePortaria=SUL\r\n"));
    }

    void cleanupTestCase()
    {
        DeskStartup::finalise();
        m_station.reset();
        m_db.reset();
    }

    void registersAgainAfterTheServerRestarted()
    {
        ModalAnswerer answerer;
        DeskStartup::createDataModuleAndWindow();
        QVERIFY(DM->FDConn->isOpen());
        FormPrincipal->show();
        QVERIFY(QTest::qWaitForWindowExposed(FormPrincipal));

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
        ModalAnswerer answerer;
        QVERIFY(FormPrincipal);
        const QString folder = m_db->folder();
        const QString file = m_db->path();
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
};

QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
