/*
 * Runs a procedure call from parameter values kept by position beside their declarations. Callers
 * set inputs and any context variables, then call execProc(), which hands the work to execOnce()
 * and may run it a second time over a new connection. Context writes, the procedure and context
 * reads share one query inside one transaction. Results reach the members after that transaction
 * has ended without an exception, and stay there until the next successful call or a clear.
 */
#include "data/StoredProc.h"

#include "data/DatabaseError.h"
#include "data/FDConnection.h"
#include "data/StorableText.h"
#include "data/WaitCursor.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

StoredProc::StoredProc(FDConnection *connection, QString procedureName, QList<Param> params,
                       QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_procedureName(std::move(procedureName))
    , m_params(std::move(params))
    , m_values(m_params.size())
{
}

QStringList StoredProc::paramNames() const
{
    QStringList names;
    for (const Param &p : m_params)
        names.append(p.name);
    return names;
}

// A linear search that returns the first match, or -1 when there is none; the index serves
// m_params and m_values alike.
qsizetype StoredProc::indexOf(const QString &name) const
{
    for (qsizetype i = 0; i < m_params.size(); ++i)
        if (m_params.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void StoredProc::setParam(const QString &name, const QVariant &value)
{
    const qsizetype i = indexOf(name);
    if (i < 0)
        throw DatabaseError(u"Parâmetro '%1' não encontrado em %2."_s.arg(name, m_procedureName));
    m_values[i] = value;
}

QVariant StoredProc::param(const QString &name) const
{
    const qsizetype i = indexOf(name);
    if (i < 0)
        throw DatabaseError(u"Parâmetro '%1' não encontrado em %2."_s.arg(name, m_procedureName));
    return m_values.at(i);
}

void StoredProc::clearParams()
{
    // The new list must keep the length of m_params, because values are reached by parameter
    // index.
    m_values = QList<QVariant>(m_params.size());
    m_commitSent = false;
}

// Outputs get no mark: BAIXA_CRACHA with four inputs gives "(?, ?, ?, ?)", while DATA_HORA_SERVER,
// with outputs alone, gets no parentheses.
QString StoredProc::statement() const
{
    QStringList marks;
    for (const Param &p : m_params)
        if (p.direction == Direction::Input)
            marks.append(u"?"_s);
    QString sql = u"EXECUTE PROCEDURE "_s + m_procedureName;
    if (!marks.isEmpty())
        sql += u" ("_s + marks.join(u", "_s) + u')';
    return sql;
}

void StoredProc::execProc()
{
    WaitCursor wait;
    // Read before the call, since a failure on a connection that was not open beforehand is passed
    // on without a second try.
    const bool wasOpen = m_connection->isOpen();
    try {
        execOnce();
    } catch (const DatabaseError &e) {
        // Lost before the commit was asked for, the server undid the call:
        // it is repeated once over a fresh connection. A commit whose answer
        // was lost may have happened, so it is never repeated.
        if (!wasOpen || m_commitSent || !FDConnection::isConnectionLost(e.sqlCode(), e.message()))
            throw;
        m_connection->close();
        execOnce();
    }
}

void StoredProc::setTransactionContext(const QString &name, const QVariant &value)
{
    // Setting a name twice keeps both entries; they are sent in order, so the later value is the
    // one the procedure sees.
    m_contextSet.append({name, value});
}

void StoredProc::readTransactionContext(const QString &name)
{
    m_contextNames.append(name);
}

void StoredProc::clearTransactionContext()
{
    m_contextSet.clear();
    m_contextNames.clear();
    m_contextRead.clear();
}

void StoredProc::execOnce()
{
    // Checked before the transaction starts, so a text that does not fit throws with nothing sent.
    for (const QVariant &value : std::as_const(m_values))
        StorableText::require(value);
    for (const auto &[name, value] : std::as_const(m_contextSet))
        StorableText::require(value);
    // Results are gathered in locals, so a call that throws leaves the previous outputs and
    // context values in place.
    QList<QVariant> outputs(m_params.size());
    QHash<QString, QVariant> contextRead;
    m_connection->runInTransaction(
        [&](QSqlQuery &query) {
            for (const auto &[name, value] : std::as_const(m_contextSet)) {
                if (!query.prepare(u"SELECT RDB$SET_CONTEXT('USER_TRANSACTION', ?, ?) FROM RDB$DATABASE"_s))
                    return query.lastError();
                query.bindValue(0, name);
                // Context variables hold text, so a number such as 42 is sent as "42"; a null
                // stays null.
                query.bindValue(1, value.isNull() ? QVariant() : QVariant(value.toString()));
                if (!query.exec() || !query.next())
                    return query.lastError();
            }
            if (!query.prepare(statement()))
                return query.lastError();
            // Counts inputs alone, as the marks do: with an output declared first, the input at
            // index 1 binds at position 0.
            int position = 0;
            for (qsizetype i = 0; i < m_params.size(); ++i)
                if (m_params.at(i).direction == Direction::Input)
                    query.bindValue(position++, m_values.at(i));
            if (!query.exec())
                return query.lastError();
            if (query.isSelect() && query.next()) {
                const QSqlRecord record = query.record();
                for (qsizetype i = 0; i < m_params.size(); ++i) {
                    if (m_params.at(i).direction != Direction::Output)
                        continue;
                    // Outputs are matched by column name, not position; one whose column is absent
                    // keeps an invalid QVariant.
                    const int c = record.indexOf(m_params.at(i).name);
                    if (c >= 0)
                        outputs[i] = query.value(c);
                }
            }
            // Must run inside this transaction, as USER_TRANSACTION variables vanish when it ends.
            // A variable nobody set reads as null.
            for (const QString &name : std::as_const(m_contextNames)) {
                if (!query.prepare(u"SELECT RDB$GET_CONTEXT('USER_TRANSACTION', ?) FROM RDB$DATABASE"_s))
                    return query.lastError();
                query.bindValue(0, name);
                if (!query.exec() || !query.next())
                    return query.lastError();
                contextRead.insert(name, query.value(0));
            }
            return QSqlError();
        },
        FDConnection::Ending::Commit, &m_commitSent);
    for (qsizetype i = 0; i < m_params.size(); ++i)
        if (m_params.at(i).direction == Direction::Output)
            m_values[i] = outputs.at(i);
    m_contextRead = contextRead;
}
