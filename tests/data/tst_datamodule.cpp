// The data module's start-up: settings from the station file, the one
// failure message, and connecting later once the database is there.
#include "../support/DataFixture.h"
#include "../support/ModalAnswerer.h"
#include "../support/StationFixture.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/U_DM.h"
#include "ui/Messages.h"

#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// Each test prepares its station first, then the ModalAnswerer, then TDM. The order matters:
// constructing TDM already reads the settings, tries to connect and reports a failure, so the file
// must be in place and someone must be ready to answer the box.
class TestDataModule : public QObject
{
    Q_OBJECT

    const QString failure = u"Ocorreu uma Falha na Configuração no Banco Firebird e arquivo INI!"_s;

private slots:
    void initTestCase()
    {
        // The reporter is set on the class and not on an instance, so one call before the first
        // test serves each TDM built later.
        TDataModuleBase::setFailureReporter(&Messages::plain);
    }

    void settingsListFollowsTheStationFile_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("settings");   // name=value, in order

        QTest::newRow("server and database")
            << QByteArray("[Quelmora]\r\nServer=srv01\r\nDatabase=C:\\Quelmora\\DataBase\\QUELMORAS.FDB\r\n")
            << QStringList{u"DriverID=FB"_s, u"Server=srv01"_s,
                           u"Database=C:\\Quelmora\\DataBase\\QUELMORAS.FDB"_s,
                           u"User_name=SYSDBA"_s, u"Password=brisktone"_s};
        // An empty entry is dropped from the list instead of being passed on as an empty
        // parameter, while user name and password are present in every row.
        QTest::newRow("empty server left out")
            << QByteArray("[Quelmora]\nServer=\nDatabase=/srv/q.fdb\n")
            << QStringList{u"DriverID=FB"_s, u"Database=/srv/q.fdb"_s, u"User_name=SYSDBA"_s,
                           u"Password=brisktone"_s};
        QTest::newRow("no station file") << QByteArray()
                                         << QStringList{u"DriverID=FB"_s, u"User_name=SYSDBA"_s,
                                                        u"Password=brisktone"_s};
        // The section name differs in case, the path is quoted and the password has blanks around
        // it; none of that may reach the parameters.
        QTest::newRow("station's own password")
            << QByteArray("[QUELMORA]\nDatabase=\"/srv/q.fdb\"\nPassword = s3cr3t \n")
            << QStringList{u"DriverID=FB"_s, u"Database=/srv/q.fdb"_s, u"User_name=SYSDBA"_s,
                           u"Password=s3cr3t"_s};
        // Keys with the right names in another section must not be picked up, so the result equals
        // that of a station without a file.
        QTest::newRow("other sections ignored")
            << QByteArray("[Parametros]\nServer=nope\nDatabase=nope\n")
            << QStringList{u"DriverID=FB"_s, u"User_name=SYSDBA"_s, u"Password=brisktone"_s};
    }

    // Only the parameter list counts here, not whether these databases can be reached. The
    // answerer is present because a failed connection would otherwise leave a box waiting for a
    // click.
    void settingsListFollowsTheStationFile()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, settings);
        StationFixture station;
        // An empty row writes no file at all, which is not the same as writing an empty one.
        if (!ini.isEmpty())
            station.write(ini);
        ModalAnswerer answerer;
        TDM dm;
        QStringList actual;
        // The names are walked in the connection's own order, so a setting that moved would fail
        // the comparison as well as one that changed.
        for (const QString &name : dm.FDConn->paramNames())
            actual.append(name + u'=' + dm.FDConn->param(name));
        QCOMPARE(actual, settings);
        QVERIFY(!dm.FDConn->loginPrompt());
    }

    void connectsWithTheStationSettings_data()
    {
        // The enum travels as an int, so the column needs no metatype of its own.
        QTest::addColumn<int>("access");
        QTest::newRow("embedded, empty server") << int(TestDatabase::Access::Embedded);
        QTest::newRow("server 127.0.0.1") << int(TestDatabase::Access::Server);
    }

    void connectsWithTheStationSettings()
    {
        QFETCH(int, access);
        DataFixture data{TestDatabase::Access(access)};
        QVERIFY2(data.isValid(), qPrintable(data.error()));
        ModalAnswerer answerer;
        TDM dm;
        QVERIFY(dm.FDConn->isOpen());
        QVERIFY(!dm.startupFailed());
        QCOMPARE(answerer.seen().size(), 0);
        // Start-up connects but opens no dataset; the places are fetched only when something opens
        // the query.
        QVERIFY(!dm.qryLocalidades->isActive());
    }

    // The rows fail at different depths: no usable settings, a path that does not exist, and a
    // server that cannot be reached or refuses the login. All have to end in the same single
    // message.
    void failureIsReportedOnceAndTheProgramGoesOn_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::newRow("no station file") << QByteArray();
        QTest::newRow("section without Database") << QByteArray("[Quelmora]\r\nServer=\r\n");
        QTest::newRow("malformed file") << QByteArray("\x01\x02garbage\nno sections=\n[[[\n");
        QTest::newRow("database file missing")
            << QByteArray("[Quelmora]\nDatabase=/nonexistent/folder/QUELMORAS.FDB\n");
        // The number after the slash is the port, in Firebird's host/port notation.
        QTest::newRow("server refuses the port")
            << QByteArray("[Quelmora]\nServer=127.0.0.1/3999\nDatabase=/tmp/QUELMORAS.FDB\n");
        QTest::newRow("server with a wrong password")
            << QByteArray("[Quelmora]\nServer=127.0.0.1\nDatabase=/tmp/QUELMORAS.FDB\nPassword=wrong\n");
    }

    void failureIsReportedOnceAndTheProgramGoesOn()
    {
        QFETCH(QByteArray, ini);
        StationFixture station;
        if (!ini.isEmpty())
            station.write(ini);
        ModalAnswerer answerer;
        TDM dm;
        QVERIFY(dm.startupFailed());
        QVERIFY(!dm.FDConn->isOpen());
        // Comparing the whole list checks the count too: a second box, even with the same text,
        // would fail.
        QCOMPARE(answerer.texts(), QStringList{failure});
        QCOMPARE(answerer.seen().first().icon, QMessageBox::NoIcon);
        QCOMPARE(answerer.seen().first().caption, QCoreApplication::applicationName());
    }

    void laterOperationsConnectOnceTheDatabaseIsThere()
    {
        // The folder exists but the file in it does not yet, so TDM fails at start and the same
        // path can work later.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"QUELMORAS.FDB"_s);
        // The empty server name selects the embedded engine, so the test needs no running server.
        StationFixture station(StationFixture::connection(QString(), path));
        ModalAnswerer answerer;
        TDM dm;
        QCOMPARE(answerer.texts(), QStringList{failure});

        // Still missing: the operation fails with the client's error.
        QVERIFY_THROWS_EXCEPTION(std::exception, dm.qryLocalidades->open());

        // create() answers with an error text, and an empty one means success.
        QCOMPARE(TestDatabase::create(path, true), QString());
        // Nobody reopens the connection by hand: opening the query on the same TDM has to connect
        // first.
        dm.qryLocalidades->open();
        QVERIFY(dm.FDConn->isOpen());
        QVERIFY(dm.qryLocalidades->recordCount() > 0);
        // Still the one box from start-up. The failed open() in between threw to its caller and
        // must not have shown another.
        QCOMPARE(answerer.seen().size(), 1);
    }
};

// Message boxes need a full GUI application, so the variant without one will not do here.
QTEST_MAIN(TestDataModule)
#include "tst_datamodule.moc"
