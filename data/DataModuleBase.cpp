/*
 * Fills a connection's settings from the station file, opens it when the program starts and closes
 * it when the module goes. DataModuleCreate() drives this: it configures, opens, and turns an
 * exception from either step into a flag and a call of the reporter. The reporter is shared by the
 * whole process, so it has to be installed before that call for the user to see the failure.
 */
#include "data/DataModuleBase.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/IniFile.h"
#include "data/StationFile.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace {
TDataModuleBase::FailureReporter &reporter()
{
    // Built on first use, so installing a reporter does not depend on the order in which static
    // objects are initialised.
    static TDataModuleBase::FailureReporter instance;
    return instance;
}

// The password stations have always used; a station may set its own.
const QString defaultPassword = u"brisktone"_s;
} // namespace

TDataModuleBase::TDataModuleBase(QObject *parent)
    : QObject(parent)
    , FDConn(new FDConnection(this))
{
}

TDataModuleBase::~TDataModuleBase()
{
    // Statements still reading end before the connection they run on.
    for (FDQuery *query : findChildren<FDQuery *>())
        query->close();
    FDConn->close();
}

QString TDataModuleBase::startupFailureMessage()
{
    return u"Ocorreu uma Falha na Configuração no Banco Firebird e arquivo INI!"_s;
}

void TDataModuleBase::setFailureReporter(FailureReporter r)
{
    reporter() = std::move(r);
}

void TDataModuleBase::configureFromStationFile(FDConnection &connection)
{
    QString server, database, password;
    {
        // The inner block ends the IniFile before the connection is touched; just the three
        // strings outlive it.
        const IniFile ini(stationFilePath());
        server = ini.readString(Station::sectionQuelmora, Station::keyServer);
        database = ini.readString(Station::sectionQuelmora, Station::keyDatabase);
        password = ini.readString(Station::sectionQuelmora, Station::keyPassword);
    }
    if (password.isEmpty())
        password = defaultPassword;

    // Cleared first, so that no setting of an earlier configuration survives. An empty server is
    // then left out by setParam(), and open() uses the database path alone.
    connection.clearParams();
    connection.setParam(u"DriverID"_s, u"FB"_s);
    connection.setParam(u"Server"_s, server);
    connection.setParam(u"Database"_s, database);
    connection.setParam(u"User_name"_s, u"SYSDBA"_s);
    connection.setParam(u"Password"_s, password);
}

void TDataModuleBase::DataModuleCreate()
{
    m_startupFailed = false;
    try {
        configureFromStationFile(*FDConn);
        FDConn->open();
    } catch (const std::exception &) {
        m_startupFailed = true;
        if (reporter())
            reporter()(startupFailureMessage());
    }
}
