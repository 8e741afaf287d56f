#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "data/SqlParameters.h"

#include <functional>
#include <memory>

class QSqlQuery;

class FDConnection;

// A query of the data module: fixed SQL lines and named parameters. Opened,
// it holds the rows it read in memory with a current record; executed, it
// runs a statement that returns no rows in a transaction of its own.
// Opening prepares the statement afresh, so a reopened query never shows
// stale rows. It reads every row and ends the statement's transaction
// before returning, unless it fetches on demand (setFetchOnDemand): then it
// reads one batch and keeps the statement, with its own read-only snapshot,
// until the last row is read or the query is closed. The query is also the
// item model that grids and lookup boxes show.
class FDQuery : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit FDQuery(FDConnection *connection, QStringList sqlLines = {}, QObject *parent = nullptr);
    ~FDQuery() override;

    FDConnection *connection() const { return m_connection; }

    void setSql(const QStringList &lines);
    const QStringList &sqlLines() const { return m_sqlLines; }
    QString sqlText() const { return m_sqlLines.join(u'\n'); }

    // Parameter names in the order they first appear in the SQL text.
    const QStringList &paramNames() const { return m_paramNames; }
    // Names match without regard to letter case; an unknown name throws.
    void setParam(const QString &name, const QVariant &value);
    void setParam(int index, const QVariant &value);
    QVariant param(const QString &name) const;

    // A query that may match very many rows can read them as they are
    // shown: open() reads the first batch and keeps the statement (and its
    // own read-only snapshot) until the last row is read or it is closed.
    void setFetchOnDemand(int batch) { m_batch = batch; }

    // Throw DatabaseError on failure, leaving the query closed.
    void open();
    // Runs a statement that returns no rows (a delete, an update) in its
    // own transaction, committed when it completes; returns the rows it
    // touched. Throws DatabaseError, having rolled back.
    int execute();
    void close();
    bool isActive() const { return m_active; }

    bool isEmpty() const { return m_rows.isEmpty(); }
    int recordCount() const { return int(m_rows.size()); }
    int recNo() const { return m_current; }   // 0-based; -1 when empty
    void setRecNo(int row);
    void first() { setRecNo(0); }
    void next();
    bool eof() const { return m_eof; }

    int fieldIndex(const QString &name) const;
    QStringList fieldNames() const;
    // The value of a field of the current record; throws for an unknown field.
    QVariant fieldByName(const QString &name) const;
    QVariant value(int row, const QString &name) const;

    // How many rows the query returns, counted by the server (the rows are
    // not read).
    int countAll();

    // Runs the statement with the values set and hands each row to `row`
    // as it comes, keeping none: an export of any number of rows needs the
    // memory of one. The query's own rows are left as they are. Throws
    // DatabaseError on failure.
    void forEachRow(const std::function<void(const QSqlRecord &row)> &row);

    // Frees the values of the rows before the given one (a report that has
    // drawn them); they read as null afterwards. The row count stays.
    void releaseRowsBefore(int row);
    // Reads the rows up to and including the given one, as far as there are.
    void fetchUpTo(int row);

    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void currentChanged(int row);

private:
    void read();
    void checkParamsSet() const;
    // Prepares the statement and binds the values; false when the server
    // refuses the statement (see the query's lastError()).
    bool prepareAndBind(QSqlQuery &query) const;
    void readRows(int limit);   // from the open statement; limit < 0: all

    FDConnection *m_connection;
    QStringList m_sqlLines;
    SqlParameters m_parsed;   // the text with positional placeholders
    QStringList m_paramNames;
    QList<QVariant> m_paramValues;
    QList<bool> m_paramSet;
    QSqlRecord m_record;
    QList<QList<QVariant>> m_rows;
    int m_current = -1;
    bool m_eof = true;
    bool m_active = false;
    int m_batch = 0;
    std::unique_ptr<QSqlQuery> m_pending;   // an open statement with rows left
};
