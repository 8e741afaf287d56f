#pragma once

#include <QObject>
#include <QString>

#include <functional>

class FDConnection;

// What both programs' data modules share: the one connection FDConn and its
// set-up from the station file. A subclass creates its datasets first and
// then calls DataModuleCreate().
class TDataModuleBase : public QObject
{
    Q_OBJECT
public:
    explicit TDataModuleBase(QObject *parent = nullptr);
    ~TDataModuleBase() override;

    FDConnection *FDConn;

    // The message shown when the connection cannot be set up at start-up.
    static QString startupFailureMessage();
    // The data layer shows nothing itself: the program installs how the
    // start-up failure reaches the user (a plain message box).
    using FailureReporter = std::function<void(const QString &)>;
    static void setFailureReporter(FailureReporter reporter);

    // Gives a connection the database, server and password the station file
    // names (the stations' usual password when it names none); opens nothing.
    static void configureFromStationFile(FDConnection &connection);

    bool startupFailed() const { return m_startupFailed; }

protected:
    // Reads Server, Database (and Password) of section Quelmora beside the
    // executable, rebuilds the settings list and opens the connection. Any
    // failure is reported once through the reporter and swallowed: the
    // program goes on unconnected and later calls try to connect again.
    void DataModuleCreate();

private:
    bool m_startupFailed = false;
};
