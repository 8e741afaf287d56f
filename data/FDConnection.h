#pragma once

#include <QDateTime>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "data/DatabaseFeatures.h"

class DatabaseError;
class QSqlError;
class QSqlQuery;

// The program's one database connection, configured by an ordered list of
// name=value settings: DriverID, Server, Database, User_name, Password.
// An empty Server opens the database file on this machine (embedded engine).
// Every dataset of the data module runs on it; while it is closed, the next
// call that needs the database opens it again with the same settings.
class FDConnection : public QObject
{
    Q_OBJECT
public:
    explicit FDConnection(QObject *parent = nullptr);
    ~FDConnection() override;

    // The settings list. Setting an entry to the empty text removes it.
    void clearParams();
    void setParam(const QString &name, const QString &value);
    QString param(const QString &name) const;
    QStringList paramNames() const;
    // The whole list, to open another connection to the same database (on
    // a thread of its own, say) with setSettings().
    using Settings = QList<QPair<QString, QString>>;
    Settings settings() const { return m_params; }
    void setSettings(const Settings &settings);

    // The program never asks the user for a login.
    bool loginPrompt() const { return false; }

    // Opens the connection; throws DatabaseError with the client's text.
    void open();
    void close();
    bool isOpen() const;

    // The open database, opening it first when it is closed.
    QSqlDatabase database();

    // Runs the work on a statement of the open database, in a transaction
    // of its own begun here. The work returns the statement's failure (an
    // invalid QSqlError when none). Without one the transaction is
    // committed (or rolled back, for a read that must leave no trace);
    // with one it is rolled back and the failure thrown as DatabaseError,
    // as is a failure to begin or commit. The statement is gone before the
    // transaction ends. commitSent, when given, tells whether the commit
    // was asked for: a lost connection after that leaves the outcome unknown.
    enum class Ending { Commit, RollBack };
    void runInTransaction(const std::function<QSqlError(QSqlQuery &)> &work, Ending ending = Ending::Commit,
                          bool *commitSent = nullptr);

    // The database server's date and time, to the second: the clock every
    // program and every desk agrees on.
    QDateTime serverNow();

    // What the upgrade steps added that this database has: read at the
    // first need after the connection opens, kept until it closes.
    const DatabaseFeatures &features();

    // A call failed because the link to the server is gone (the server was
    // restarted, the network dropped): the connection is closed so that the
    // next attempt opens it afresh.
    static bool isConnectionLost(int sqlCode, const QString &text);

    // The failure of a call, with the client's own text and SQLCODE.
    static DatabaseError error(const QSqlError &error);

private:
    QString m_connectionName;
    QList<QPair<QString, QString>> m_params;
    std::optional<DatabaseFeatures> m_features;
};
