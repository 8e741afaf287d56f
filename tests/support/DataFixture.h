#pragma once

#include "StationFixture.h"
#include "TestDatabase.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class FDConnection;

// What a test of the data layer stands on: a fresh database (embedded or
// through the server on 127.0.0.1; the current schema or one made before an
// upgrade step), the station file beside the test naming it (with the
// server's password), a connection of the test's own, and small helpers to
// write and read rows through it. The connection opens at its first use:
// under a program that opens its own (a desk, the utility) the fixture
// holds the database only once the test writes through it. There is one
// station file beside the test: a fixture removes it when it goes, so the
// one before goes before the next is made.
class DataFixture
{
public:
    explicit DataFixture(TestDatabase::Access access = TestDatabase::Access::Embedded,
                         const QString &beforeStep = QString(), bool demoPlaces = true);
    ~DataFixture();

    // The access of the test function's global row (TestDatabase::addAccessRows()).
    static TestDatabase::Access accessOfRow();

    bool isValid() const { return m_db->isValid(); }
    QString error() const { return m_db->error(); }
    TestDatabase &database() { return *m_db; }
    FDConnection &connection() { return *m_connection; }

    // Writes the station file again: the connection to this database (with
    // the server's password through the server), then the extra lines (a
    // [Parametros] section, say). A database path given is named in place
    // of this database's: one that is not there, for a start that fails.
    void writeStation(const QByteArray &extra = QByteArray(), const QString &databasePath = QString());
    // Removes the station file until it is written again.
    void removeStation();

    // A statement of the test's, committed.
    void execute(const QString &sql);
    // Every row of a select, each value as text ("<null>" for a null),
    // read by a connection of another station: only what was committed.
    QList<QStringList> rows(const QString &sql) const;
    // The first value of the first row.
    QString value(const QString &sql) const;

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<StationFixture> m_station;
    std::unique_ptr<FDConnection> m_connection;
};
