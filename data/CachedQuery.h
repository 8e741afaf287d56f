#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QVariant>

class FDConnection;

// A table read once and then changed locally: inserts, edits and removals
// change only the copy and are logged as pending, in the order they were
// made, until applyPending() writes them to the table. A row has at most one
// pending change: changing it again replaces that change, so what is written
// is the row as the user last left it. The current row is
// browsed, inserted or edited, as a data-bound form needs.
class CachedQuery : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class State { Browse, Insert, Edit };

    CachedQuery(FDConnection *connection, QString table, QStringList sqlLines, QString keyField,
                QObject *parent = nullptr);

    void open();   // throws DatabaseError
    bool isActive() const { return m_active; }
    State state() const { return m_state; }
    int recNo() const { return m_current; }
    bool isEmpty() const { return m_rows.isEmpty(); }
    QStringList fieldNames() const { return m_fields; }
    QVariant fieldValue(const QString &field) const;   // of the current row, as shown

    // Moving settles the row being inserted or edited first.
    void setRecNo(int row);
    void insert();                                      // a new row at the current position
    void edit();
    void setFieldValue(const QString &field, const QVariant &value);   // browsing: starts editing
    bool post();                                        // false while browsing
    void cancel();
    void settle();                                      // keep a changed row, drop an unchanged one
    void removeCurrent();

    int pendingCount() const { return int(m_log.size()); }
    // Writes the pending changes in order, each in its own transaction,
    // stopping at the first the database refuses (thrown as DatabaseError;
    // it and the later ones stay pending). A deletion that finds no row
    // (the place was already deleted) is passed over.
    void applyPending();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void currentChanged(int row);
    void stateChanged(CachedQuery::State state);

private:
    enum class Op { Insert, Update, Delete };
    struct Change
    {
        Op op;
        int row;               // the row's identity in m_rowIds
        QVariantList before;   // the row as the table holds it before the change
        QVariantList after;
    };

    void setState(State state);
    void emitRow(int row);
    void applyOne(const Change &change);
    void logChange(Op op, const QVariantList &before, const QVariantList &after);
    void removeRowAt(int row);

    FDConnection *m_connection;
    QString m_table;
    QStringList m_sqlLines;
    QString m_keyField;
    QStringList m_fields;
    QList<QVariantList> m_rows;
    QList<int> m_rowIds;          // identity of each row of m_rows, never reused
    int m_nextRowId = 0;
    QVariantList m_buffer;        // the row being inserted or edited
    bool m_bufferChanged = false;
    QList<Change> m_log;
    int m_current = -1;
    State m_state = State::Browse;
    bool m_active = false;
};
