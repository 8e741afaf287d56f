#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class FDConnection;

// A fresh database made from db/ in a temporary folder, dropped afterwards:
// opened by the embedded engine, or created and opened through the Firebird
// server on 127.0.0.1 (started by scripts/test).
class TestDatabase
{
public:
    enum class Access { Embedded, Server };

    // beforeStep: the database as releases made it before that upgrade
    // step of db/upgrades (its four-digit number); empty: the current one.
    explicit TestDatabase(Access access = Access::Embedded, bool demoPlaces = false,
                          const QString &beforeStep = QString());
    ~TestDatabase();

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    Access access() const { return m_access; }
    QString server() const;          // empty for embedded access
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }

    // Sets a connection's settings list to this database.
    void configure(FDConnection *connection) const;

    // The data of a test's initTestCase_data() that runs every function
    // once on each access: column "access" (an int of Access), rows
    // "embedded" and "server 127.0.0.1".
    static void addAccessRows();

    // Every row of a select through the connection, each value as text:
    // "<null>" for a null, the SHA-1 in hexadecimal for bytes (a photo).
    static QList<QStringList> rows(FDConnection *connection, const QStringList &sql);

    static QString serverPassword();
    static QString sourceDir();

    // Starts the server on 127.0.0.1 with the tests' password, as
    // scripts/test does, when none listens; needs root. False when it failed.
    static bool startServer();

    // The database as the server or the embedded engine names it.
    QString target() const;

    // Creates a database at the given target (a path, or host:path); an
    // empty answer means success, else the script's output.
    static QString create(const QString &target, bool demoPlaces, const QString &beforeStep = QString());
    // Runs db/upgrade-database on this database; the script's output, and
    // whether it succeeded.
    bool upgrade(QString *output) const;
    // Runs the script NAME of db/ (count-statistics, ...) on this database,
    // the same way.
    bool runScript(const QString &name, QString *output) const;
    // The same, answering the script's exit code: -1 when it did not end
    // by itself in time.
    int scriptExitCode(const QString &name, QString *output) const;

private:
    Access m_access;
    QTemporaryDir m_dir;
    QString m_path;
    QString m_error;
};
