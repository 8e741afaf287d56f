/*
 * Keeps a query's rows in memory as an editable table model and writes the changes to the table
 * only when applyPending() runs. One row is current; insert() and edit() give it a buffer, which
 * post() copies into the rows and the change log, and cancel() drops. Moving, inserting and
 * applying first settle the row being edited. The log holds at most one change per row, matched by
 * a row id that stays the same while indexes shift.
 */
#include "data/CachedQuery.h"

#include "data/DatabaseError.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"

using namespace Qt::StringLiterals;

CachedQuery::CachedQuery(FDConnection *connection, QString table, QStringList sqlLines, QString keyField,
                         QObject *parent)
    : QAbstractTableModel(parent)
    , m_connection(connection)
    , m_table(std::move(table))
    , m_sqlLines(std::move(sqlLines))
    , m_keyField(std::move(keyField))
{
}

void CachedQuery::open()
{
    if (m_active)
        return;
    FDQuery query(m_connection, m_sqlLines);
    query.open();
    beginResetModel();
    m_fields = query.fieldNames();
    m_rows.clear();
    m_rowIds.clear();
    for (int r = 0; r < query.recordCount(); ++r) {
        QVariantList row;
        for (const QString &f : m_fields)
            row.append(query.value(r, f));
        m_rows.append(row);
        // The counter is not restarted here, so an id is not given to two rows and a logged change
        // cannot match the wrong one.
        m_rowIds.append(m_nextRowId++);
    }
    m_active = true;
    m_current = m_rows.isEmpty() ? -1 : 0;
    endResetModel();
    emit currentChanged(m_current);
}

QVariant CachedQuery::fieldValue(const QString &field) const
{
    const qsizetype c = m_fields.indexOf(field);
    if (c < 0 || m_current < 0)
        return QVariant();
    // While a row is being edited its new values are only in the buffer; m_rows keeps the earlier
    // ones until post().
    return m_state == State::Browse ? m_rows.at(m_current).at(c) : m_buffer.at(c);
}

void CachedQuery::setState(State state)
{
    if (m_state == state)
        return;
    // The state is stored before the signal, so a listener that reads values gets them from the
    // right place, buffer or rows.
    m_state = state;
    emit stateChanged(state);
}

void CachedQuery::emitRow(int row)
{
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void CachedQuery::setRecNo(int row)
{
    if (!m_active || m_rows.isEmpty())
        return;
    settle();
    row = qBound(0, row, int(m_rows.size()) - 1);
    if (row == m_current)
        return;
    m_current = row;
    emit currentChanged(m_current);
}

void CachedQuery::insert()
{
    if (!m_active)
        throw DatabaseError(u"A lista não está aberta."_s);
    settle();
    // Read after settle(), which may remove a row and move the current one. The new row goes in
    // before the current row, or at 0 in an empty list.
    const int at = m_current < 0 ? 0 : m_current;
    beginInsertRows(QModelIndex(), at, at);
    // This blank row only holds the place in the model; what is typed goes to the buffer.
    m_rows.insert(at, QVariantList(m_fields.size()));
    m_rowIds.insert(at, m_nextRowId++);
    endInsertRows();
    m_buffer = QVariantList(m_fields.size());
    m_bufferChanged = false;
    m_current = at;
    setState(State::Insert);
    emit currentChanged(m_current);
}

void CachedQuery::edit()
{
    if (!m_active)
        throw DatabaseError(u"A lista não está aberta."_s);
    if (m_state != State::Browse)
        return;
    // With no row to edit, editing begins a new one, so setFieldValue() also works on an empty
    // list.
    if (m_rows.isEmpty()) {
        insert();
        return;
    }
    m_buffer = m_rows.at(m_current);
    m_bufferChanged = false;
    setState(State::Edit);
}

void CachedQuery::setFieldValue(const QString &field, const QVariant &value)
{
    const qsizetype c = m_fields.indexOf(field);
    if (c < 0 || !m_active)
        return;
    if (m_state == State::Browse)
        edit();
    m_buffer[c] = value;
    // Set even when the value equals the old one: an inserted row counts as touched from here on,
    // and settle() posts it instead of dropping it.
    m_bufferChanged = true;
    emitRow(m_current);
}

bool CachedQuery::post()
{
    if (m_state == State::Browse)
        return false;
    if (m_state == State::Insert) {
        logChange(Op::Insert, QVariantList(), m_buffer);
        m_rows[m_current] = m_buffer;
    } else if (m_bufferChanged && m_buffer != m_rows.at(m_current)) {
        // Logged before the row is overwritten, as m_rows still holds the old values here. An edit
        // that ends with equal values logs nothing.
        logChange(Op::Update, m_rows.at(m_current), m_buffer);
        m_rows[m_current] = m_buffer;
    }
    m_bufferChanged = false;
    setState(State::Browse);
    emitRow(m_current);
    return true;
}

void CachedQuery::cancel()
{
    if (m_state == State::Insert) {
        // The row that was current before insert() moves back to this index, so it becomes current
        // again; if the list was empty, the index becomes -1.
        removeRowAt(m_current);
        setState(State::Browse);
        m_current = m_rows.isEmpty() ? -1 : qMin(m_current, int(m_rows.size()) - 1);
        emit currentChanged(m_current);
        return;
    }
    if (m_state == State::Edit) {
        setState(State::Browse);
        emitRow(m_current);
        emit currentChanged(m_current);
    }
}

// Ends any edit before the current row changes: a new row nobody filled in disappears, while other
// edits are posted. In Browse, post() does nothing.
void CachedQuery::settle()
{
    if (m_state == State::Insert && !m_bufferChanged)
        cancel();
    else
        post();
}

void CachedQuery::removeCurrent()
{
    if (m_current < 0)
        return;
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // The unposted buffer is abandoned; the deletion logs the row's stored values.
    if (m_state == State::Edit)
        setState(State::Browse);
    // Must come before removeRowAt(), because logChange() finds the row's id through m_current.
    logChange(Op::Delete, m_rows.at(m_current), QVariantList());
    removeRowAt(m_current);
    m_current = m_rows.isEmpty() ? -1 : qMin(m_current, int(m_rows.size()) - 1);
    emit currentChanged(m_current);
}

void CachedQuery::removeRowAt(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    m_rowIds.removeAt(row);
    endRemoveRows();
}

// Folds a row's successive changes into one. An update from A to B and then to C becomes A to C,
// and a later delete keeps A as the values to look for in the table. An inserted row that is
// updated stays a single insert with the newest values.
void CachedQuery::logChange(Op op, const QVariantList &before, const QVariantList &after)
{
    const int row = m_rowIds.at(m_current);
    for (qsizetype i = 0; i < m_log.size(); ++i) {
        Change &pending = m_log[i];
        if (pending.row != row)
            continue;
        // The pending change keeps its place in the order and the row's
        // values as the table holds them; it takes the row's new values.
        if (op != Op::Delete)
            pending.after = after;
        else if (pending.op == Op::Insert)
            m_log.removeAt(i);   // the row never reached the table
        else
            pending = {Op::Delete, row, pending.before, QVariantList()};
        return;
    }
    m_log.append({op, row, before, after});
}

void CachedQuery::applyOne(const Change &change)
{
    // The row is found by the code it has in the table; a row without a
    // code by its other values too. Parameters: N_ new values, O_ old ones.
    const qsizetype key = m_fields.indexOf(m_keyField);
    // With a code of 7 only the key is compared; with a null code every field is. IS NOT DISTINCT
    // FROM is used because "=" does not match null with null. Comparing old values also finds the
    // row when its code itself was changed. The key field must be among the fields read, since its
    // index is used directly.
    auto where = [&] {
        QStringList conditions;
        for (qsizetype c = 0; c < m_fields.size(); ++c)
            if (c == key || change.before.at(key).isNull())
                conditions.append(m_fields.at(c) + u" IS NOT DISTINCT FROM :O_"_s + m_fields.at(c));
        return conditions.join(u" AND "_s);
    };
    QStringList newValues, sets;
    for (const QString &f : m_fields) {
        newValues.append(u":N_"_s + f);
        sets.append(f + u" = :N_"_s + f);
    }
    FDQuery q(m_connection);
    switch (change.op) {
    case Op::Insert:
        q.setSql({u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(m_table, m_fields.join(u", "_s), newValues.join(u", "_s))});
        break;
    case Op::Update:
        q.setSql({u"UPDATE %1 SET %2 WHERE %3"_s.arg(m_table, sets.join(u", "_s), where())});
        break;
    case Op::Delete:
        q.setSql({u"DELETE FROM %1 WHERE %2"_s.arg(m_table, where())});
        break;
    }
    // Only the statement's own parameters are filled, so an insert does not touch its empty old
    // values, nor a delete its empty new ones. Both prefixes are two characters long, and mid(2)
    // leaves the field name.
    for (const QString &name : q.paramNames()) {
        const qsizetype field = m_fields.indexOf(name.mid(2));
        q.setParam(name, name.startsWith(u"N_"_s) ? change.after.at(field) : change.before.at(field));
    }
    q.execute();
}

void CachedQuery::applyPending()
{
    // An edit still open is posted first, so that it is written too.
    settle();
    while (!m_log.isEmpty()) {
        applyOne(m_log.first());
        // Removed only after it was applied: if the second of three changes throws, the second and
        // third stay in the log and the next call resumes there.
        m_log.removeFirst();
    }
}

int CachedQuery::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CachedQuery::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant CachedQuery::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    // The row being edited shows its buffer, so views follow each setFieldValue() before anything
    // is posted.
    const bool buffered = index.row() == m_current && m_state != State::Browse;
    return buffered ? m_buffer.at(index.column()) : m_rows.at(index.row()).at(index.column());
}

QVariant CachedQuery::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_fields.size())
        return m_fields.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
