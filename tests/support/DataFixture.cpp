/*
 * Makes a test database, then writes the station file naming it and configures a connection to it,
 * and takes all three down in reverse. Statements run on the fixture's own connection, while reads
 * open a second one, so a read shows only what was committed. When the database could not be made,
 * the constructor stops before writing the station file.
 */
#include "DataFixture.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"

#include <QtTest>

DataFixture::DataFixture(TestDatabase::Access access, const QString &beforeStep, bool demoPlaces)
    : m_db(std::make_unique<TestDatabase>(access, demoPlaces, beforeStep))
    , m_station(std::make_unique<StationFixture>())
    , m_connection(std::make_unique<FDConnection>())
{
    if (!m_db->isValid())
        return;
    writeStation();
    m_db->configure(m_connection.get());
}

DataFixture::~DataFixture()
{
    // The connection goes before its database is dropped.
    m_connection.reset();
    m_station.reset();
    m_db.reset();
}

void DataFixture::writeStation(const QByteArray &extra, const QString &databasePath)
{
    const QByteArray password = m_db->access() == TestDatabase::Access::Server
                                    ? "Password=" + TestDatabase::serverPassword().toUtf8() + "\r\n"
                                    : QByteArray();
    // The password goes before extra, because extra may open a section of its own and the password
    // has to stay in the connection's section.
    m_station->write(StationFixture::connection(m_db->server(), databasePath.isEmpty() ? m_db->path() : databasePath,
                                                password + extra));
}

void DataFixture::removeStation()
{
    m_station->remove();
}

TestDatabase::Access DataFixture::accessOfRow()
{
    QFETCH_GLOBAL(int, access);
    return TestDatabase::Access(access);
}

void DataFixture::execute(const QString &sql)
{
    FDQuery q(m_connection.get(), {sql});
    q.execute();
}

QList<QStringList> DataFixture::rows(const QString &sql) const
{
    FDConnection other;
    m_db->configure(&other);
    return TestDatabase::rows(&other, {sql});
}

QString DataFixture::value(const QString &sql) const
{
    // value(0) falls back to an empty default, so a select without rows gives an empty string.
    return rows(sql).value(0).value(0);
}
