/*
 * Runs one SQL text on a connection it is given and keeps the rows as a table model. setSql()
 * parses the text and sets up one value per distinct parameter, open() checks those values and has
 * read() run the statement, and readRows() moves rows from the live statement into the model, all
 * at once or a batch at a time. While that statement exists there may be rows left; the last row,
 * a failure or close() releases it. execute() and forEachRow() share the parameter handling but
 * leave the held rows alone.
 */
#include "data/FDQuery.h"

#include "data/DatabaseError.h"
#include "data/FDConnection.h"
#include "data/StorableText.h"
#include "data/WaitCursor.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

FDQuery::FDQuery(FDConnection *connection, QStringList sqlLines, QObject *parent)
    : QAbstractTableModel(parent)
    , m_connection(connection)
{
    setSql(sqlLines);
}

FDQuery::~FDQuery() = default;

void FDQuery::setSql(const QStringList &lines)
{
    // The held rows and field list belong to the old text, so they go before it is replaced.
    close();
    m_sqlLines = lines;
    m_parsed = parseSqlParameters(sqlText());
    m_paramNames = m_parsed.distinctNames();
    m_paramValues = QList<QVariant>(m_paramNames.size());
    // Separate flags let a parameter deliberately set to null pass checkParamsSet(), while one
    // never set is refused.
    m_paramSet = QList<bool>(m_paramNames.size(), false);
}

void FDQuery::setParam(const QString &name, const QVariant &value)
{
    const qsizetype i = m_paramNames.indexOf(name.toUpper());
    if (i < 0)
        throw DatabaseError(u"Parâmetro '%1' não encontrado."_s.arg(name));
    setParam(int(i), value);
}

void FDQuery::setParam(int index, const QVariant &value)
{
    if (index < 0 || index >= m_paramNames.size())
        throw DatabaseError(u"Índice de parâmetro fora da faixa: %1."_s.arg(index));
    m_paramValues[index] = value;
    m_paramSet[index] = true;
}

void FDQuery::checkParamsSet() const
{
    for (qsizetype i = 0; i < m_paramNames.size(); ++i)
        if (!m_paramSet.at(i))
            throw DatabaseError(u"O parâmetro '%1' não recebeu valor."_s.arg(m_paramNames.at(i)));
    for (const QVariant &value : m_paramValues)
        StorableText::require(value);
}

bool FDQuery::prepareAndBind(QSqlQuery &query) const
{
    if (!query.prepare(m_parsed.positionalSql))
        return false;
    // One bind per placeholder, not per name: for A, B, A the distinct names are A, B, so
    // positions 0, 1, 2 take values 0, 1, 0.
    for (qsizetype i = 0; i < m_parsed.names.size(); ++i)
        query.bindValue(int(i), m_paramValues.at(m_paramNames.indexOf(m_parsed.names.at(i))));
    return true;
}

QVariant FDQuery::param(const QString &name) const
{
    const qsizetype i = m_paramNames.indexOf(name.toUpper());
    return i < 0 ? QVariant() : m_paramValues.at(i);
}

// Does nothing on an open query; to run it again with new values, close() it first.
void FDQuery::open()
{
    if (m_active)
        return;
    WaitCursor wait;
    checkParamsSet();
    // Noted before read(), which opens a closed connection itself. Only a link that was already
    // open can have gone stale, so a failure on a fresh one is not retried.
    const bool wasOpen = m_connection->isOpen();
    try {
        read();
    } catch (const DatabaseError &e) {
        // A read is safe to repeat: once over a fresh connection.
        if (!wasOpen || !FDConnection::isConnectionLost(e.sqlCode(), e.message()))
            throw;
        m_connection->close();
        read();
    }
}

// Unlike open(), never repeated after a lost connection: the commit may already have taken effect,
// and a second run could apply the change twice.
int FDQuery::execute()
{
    WaitCursor wait;
    checkParamsSet();
    int affected = 0;
    m_connection->runInTransaction([&](QSqlQuery &query) {
        if (!prepareAndBind(query) || !query.exec())
            return query.lastError();
        // Taken inside the work, because the statement no longer exists once runInTransaction()
        // returns.
        affected = query.numRowsAffected();
        return QSqlError();
    });
    return affected;
}

void FDQuery::read()
{
    auto query = std::make_unique<QSqlQuery>(m_connection->database());
    query->setForwardOnly(true);
    if (!prepareAndBind(*query) || !query->exec())
        throw FDConnection::error(query->lastError());

    // The reset announces the new columns with no rows and ends before readRows() starts, since
    // row insertions may not be nested inside a model reset.
    beginResetModel();
    m_record = query->record();
    m_rows.clear();
    m_pending = std::move(query);
    m_active = true;
    endResetModel();
    try {
        readRows(m_batch > 0 ? m_batch : -1);
    } catch (...) {
        close();
        throw;
    }
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_eof = m_rows.isEmpty();
    emit currentChanged(m_current);
}

// Rows collect in a local list first, so a failure midway drops the whole batch and leaves the
// model as it was. With a limit of 50 and 100 rows in all, the second batch is full and the
// statement stays open; a third call finds nothing and releases it.
void FDQuery::readRows(int limit)
{
    if (!m_pending)
        return;
    QList<QList<QVariant>> rows;
    bool finished = false;
    while (limit < 0 || rows.size() < limit) {
        if (!m_pending->next()) {
            finished = true;
            break;
        }
        QList<QVariant> row(m_record.count());
        for (int c = 0; c < m_record.count(); ++c) {
            row[c] = m_pending->value(c);
            // The driver reads a blob in chunks into a buffer that keeps the
            // room of its growth: a 23 KB photo holds 64 KB. Rows are kept for
            // as long as the dataset is open, so keep only the bytes.
            if (row[c].typeId() == QMetaType::QByteArray) {
                QByteArray bytes = row[c].toByteArray();
                if (bytes.capacity() > bytes.size()) {
                    bytes.squeeze();
                    row[c] = bytes;
                }
            }
        }
        rows.append(std::move(row));
    }
    // next() returns false both at the end and on failure; only the error tells them apart. It is
    // copied here because the reset below destroys the statement.
    const QSqlError error = m_pending->lastError();
    if (finished || error.isValid())
        m_pending.reset();   // ends the statement and its transaction
    if (error.isValid())
        throw FDConnection::error(error);
    if (rows.isEmpty())
        return;
    // Both bounds are inclusive: 50 rows held and 20 new ones give 50 to 69. An empty batch has no
    // valid range, hence the return above.
    beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
    m_rows.append(std::move(rows));
    endInsertRows();
}

// Wraps the text as a subquery in a separate FDQuery, so this one's rows and position stay put.
// The closing parenthesis has its own line, so a trailing line comment in the SQL cannot swallow
// it.
int FDQuery::countAll()
{
    QStringList lines{u"SELECT COUNT(*) FROM ("_s};
    lines.append(m_sqlLines);
    lines.append(u")"_s);
    FDQuery count(m_connection, lines);
    for (int i = 0; i < m_paramNames.size(); ++i)
        count.setParam(i, m_paramValues.at(i));
    count.open();
    // The count column has no alias, so its name is taken from the first field.
    return count.value(0, count.fieldNames().value(0)).toInt();
}

// Not retried on a lost connection, as rows already handed over would be delivered twice.
void FDQuery::forEachRow(const std::function<void(const QSqlRecord &row)> &row)
{
    checkParamsSet();
    // A read: its transaction is rolled back, leaving no trace.
    m_connection->runInTransaction(
        [&](QSqlQuery &query) {
            query.setForwardOnly(true);
            if (!prepareAndBind(query) || !query.exec())
                return query.lastError();
            while (query.next())
                row(query.record());
            return query.lastError();
        },
        FDConnection::Ending::RollBack);
}

void FDQuery::releaseRowsBefore(int row)
{
    for (int r = 0; r < qMin(row, int(m_rows.size())); ++r)
        if (!m_rows.at(r).isEmpty())
            m_rows[r] = QList<QVariant>();
}

// Reads whole batches: with 50 rows held and batches of 50, asking for row 120 stops at 150. A
// failure is thrown to the caller, unlike in fetchMore().
void FDQuery::fetchUpTo(int row)
{
    while (row >= m_rows.size() && m_pending)
        readRows(m_batch > 0 ? m_batch : -1);
}

bool FDQuery::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_pending != nullptr;
}

void FDQuery::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_pending)
        return;
    WaitCursor wait;
    try {
        readRows(m_batch > 0 ? m_batch : -1);
    } catch (const DatabaseError &) {
        // The rows read so far stay; the list simply ends here.
    }
}

void FDQuery::close()
{
    m_pending.reset();
    // An already closed query sends no reset or currentChanged.
    if (!m_active && m_rows.isEmpty() && m_record.isEmpty())
        return;
    beginResetModel();
    m_active = false;
    m_rows.clear();
    m_record = QSqlRecord();
    m_current = -1;
    m_eof = true;
    endResetModel();
    emit currentChanged(m_current);
}

void FDQuery::setRecNo(int row)
{
    if (m_rows.isEmpty()) {
        m_current = -1;
        m_eof = true;
        return;
    }
    // Out-of-range rows are clamped: of 10 rows, 99 selects row 9 and -5 selects row 0.
    m_current = qBound(0, row, int(m_rows.size()) - 1);
    m_eof = false;
    emit currentChanged(m_current);
}

// Past the last row only eof changes: with 3 rows, the call on row 2 leaves the current record at
// 2.
void FDQuery::next()
{
    if (m_current + 1 >= m_rows.size() && m_pending)
        fetchMore();
    if (m_current + 1 >= m_rows.size()) {
        m_eof = true;
        return;
    }
    setRecNo(m_current + 1);
}

int FDQuery::fieldIndex(const QString &name) const
{
    for (int c = 0; c < m_record.count(); ++c)
        if (m_record.fieldName(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QStringList FDQuery::fieldNames() const
{
    QStringList names;
    for (int c = 0; c < m_record.count(); ++c)
        names.append(m_record.fieldName(c));
    return names;
}

QVariant FDQuery::value(int row, const QString &name) const
{
    const int c = fieldIndex(name);
    // Checked before the row, so a misspelt field throws even when there is no current record; on
    // a closed query every name is unknown.
    if (c < 0)
        throw DatabaseError(u"Campo '%1' não encontrado."_s.arg(name));
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).isEmpty())
        return QVariant();
    return m_rows.at(row).at(c);
}

QVariant FDQuery::fieldByName(const QString &name) const
{
    return value(m_current, name);
}

int FDQuery::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FDQuery::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_record.count();
}

QVariant FDQuery::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_record.count()
        || m_rows.at(index.row()).isEmpty())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_rows.at(index.row()).at(index.column());
    return QVariant();
}

QVariant FDQuery::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section < m_record.count())
        return m_record.fieldName(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
