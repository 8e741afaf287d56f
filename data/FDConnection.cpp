/*
 * Wraps one named Qt SQL connection to Firebird: settings are collected by name, the connection
 * opens on demand, and work runs inside a transaction that is committed or rolled back here.
 * Settings take effect in open(), which returns at once while the connection is open, so changing
 * them needs close() first. database() and features() call open() themselves, so after a failed
 * start the next use tries again. Errors of the driver leave as DatabaseError.
 */
#include "data/FDConnection.h"

#include "data/DatabaseError.h"
#include "data/WaitCursor.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {
// Qt keeps connections in a process-wide list by name; the counter gives each object its own,
// since adding a name twice would replace the first connection.
QAtomicInt connectionCounter;
const QString firebirdDriver = u"QIBASE"_s;

QString errorText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
}

int sqlCode(const QSqlError &error)
{
    // Text that is no number gives 0, the same as DatabaseError's default.
    return error.nativeErrorCode().toInt();
}
} // namespace

FDConnection::FDConnection(QObject *parent)
    : QObject(parent)
    , m_connectionName(u"FDConn-%1"_s.arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

FDConnection::~FDConnection()
{
    close();
    // Comes after close(), whose local QSqlDatabase is gone by now; Qt warns when a connection is
    // removed while a handle to it is still in use.
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

void FDConnection::clearParams()
{
    m_params.clear();
}

void FDConnection::setParam(const QString &name, const QString &value)
{
    // Names match without case, and an empty value removes the entry. The list thus holds no empty
    // value, and an empty result of param() means not set.
    for (qsizetype i = 0; i < m_params.size(); ++i) {
        if (m_params[i].first.compare(name, Qt::CaseInsensitive) == 0) {
            if (value.isEmpty())
                m_params.removeAt(i);
            else
                m_params[i].second = value;
            return;
        }
    }
    if (!value.isEmpty())
        m_params.append({name, value});
}

QString FDConnection::param(const QString &name) const
{
    for (const auto &p : m_params)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return p.second;
    return QString();
}

void FDConnection::setSettings(const Settings &settings)
{
    clearParams();
    // Where a name occurs twice the later entry wins, and an empty later value removes the earlier
    // one.
    for (const auto &[name, value] : settings)
        setParam(name, value);
}

QDateTime FDConnection::serverNow()
{
    WaitCursor wait;
    QDateTime now;
    runInTransaction(
        [&](QSqlQuery &query) {
            // The procedure every program reads the clock through, so that a
            // site (or a test) that adjusts it adjusts it for all of them.
            if (!query.exec(u"EXECUTE PROCEDURE DATA_HORA_SERVER"_s) || !query.next())
                return query.lastError();
            // The date is taken from the first column and the time from the second. Rolling back
            // suits a call that only reads the clock.
            now = QDateTime(query.value(0).toDate(), query.value(1).toTime());
            return QSqlError();
        },
        Ending::RollBack);
    return now;
}

QStringList FDConnection::paramNames() const
{
    QStringList names;
    for (const auto &p : m_params)
        names.append(p.first);
    return names;
}

bool FDConnection::isConnectionLost(int sqlCode, const QString &text)
{
    if (sqlCode == -902)
        return true;
    // The texts catch a loss that is reported under another code.
    static const char16_t *const signs[] = {u"connection shutdown", u"connection lost",
                                            u"Error reading data from the connection",
                                            u"Error writing data to the connection",
                                            u"network request"};
    for (const char16_t *sign : signs)
        if (text.contains(QString::fromUtf16(sign), Qt::CaseInsensitive))
            return true;
    return false;
}

DatabaseError FDConnection::error(const QSqlError &error)
{
    return DatabaseError(errorText(error), sqlCode(error));
}


void FDConnection::open()
{
    if (isOpen())
        return;
    WaitCursor wait;
    if (param(u"DriverID"_s) != u"FB"_s)
        throw DatabaseError(u"Nenhum driver de banco de dados foi definido para a conexão."_s);
    const QString databasePath = param(u"Database"_s);
    if (databasePath.isEmpty())
        throw DatabaseError(u"Nenhum banco de dados foi definido para a conexão."_s);
    if (!QSqlDatabase::isDriverAvailable(firebirdDriver))
        throw DatabaseError(u"O cliente do Firebird (driver QIBASE) não está instalado."_s);

    // A connection registered by an earlier open() is used again. Passing false stops Qt from
    // opening it before the new settings are in place.
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
                          ? QSqlDatabase::database(m_connectionName, false)
                          : QSqlDatabase::addDatabase(firebirdDriver, m_connectionName);
    const QString server = param(u"Server"_s);
    // Firebird's form for a remote database is server:path; without a server the path stands
    // alone.
    db.setDatabaseName(server.isEmpty() ? databasePath : server + u':' + databasePath);
    db.setUserName(param(u"User_name"_s));
    db.setPassword(param(u"Password"_s));
    if (!db.open()) {
        throw error(db.lastError());
    }
}

void FDConnection::close()
{
    // Another connection may reach another database, or one upgraded meanwhile.
    m_features.reset();
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
}

bool FDConnection::isOpen() const
{
    // Without false, asking whether the connection is open would itself open it.
    return QSqlDatabase::contains(m_connectionName)
           && QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase FDConnection::database()
{
    open();
    return QSqlDatabase::database(m_connectionName, false);
}

void FDConnection::runInTransaction(const std::function<QSqlError(QSqlQuery &)> &work, Ending ending,
                                    bool *commitSent)
{
    // Cleared before anything can throw, so that a failure to connect or to start the transaction
    // does not leave an old true behind.
    if (commitSent)
        *commitSent = false;
    QSqlDatabase db = database();
    if (!db.transaction())
        throw error(db.lastError());
    QSqlError failure;
    // The query lives only in this block, so it is destroyed before the commit or rollback, also
    // when work throws. An exception from work passes on unchanged; an error it returns becomes a
    // DatabaseError.
    try {
        QSqlQuery query(db);
        failure = work(query);
    } catch (...) {
        db.rollback();
        throw;
    }
    if (failure.isValid()) {
        db.rollback();
        throw error(failure);
    }
    if (ending == Ending::RollBack) {
        db.rollback();
        return;
    }
    // Set before commit(), not after: if the connection breaks during the commit, the caller gets
    // an exception together with true and knows that the changes may have been stored.
    if (commitSent)
        *commitSent = true;
    if (!db.commit()) {
        // Copied before the rollback, which may replace the driver's last error.
        const QSqlError e = db.lastError();
        db.rollback();
        throw error(e);
    }
}

const DatabaseFeatures &FDConnection::features()
{
    open();
    // Read once per connection, on first demand. If read() throws, nothing is kept and the next
    // call reads again. The reference returned is good only until close() resets m_features.
    if (!m_features)
        m_features = DatabaseFeatures::read(*this);
    return *m_features;
}
