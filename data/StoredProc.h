#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QObject>
#include <QString>
#include <QVariant>

class FDConnection;

// A call of an executable stored procedure: its parameters in the
// procedure's own order, inputs set by name, outputs read by name after the
// call. Each call is its own transaction, committed when the call completes
// and rolled back when it fails (the Firebird driver would otherwise treat
// EXECUTE PROCEDURE as a select and leave its changes uncommitted).
class StoredProc : public QObject
{
    Q_OBJECT
public:
    enum class Direction { Input, Output };
    struct Param
    {
        QString name;
        Direction direction = Direction::Input;
    };

    StoredProc(FDConnection *connection, QString procedureName, QList<Param> params,
               QObject *parent = nullptr);

    const QString &procedureName() const { return m_procedureName; }
    QStringList paramNames() const;

    // Names match without regard to letter case; an unknown name throws.
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;
    // Empties every value, inputs and outputs, and forgets the last call.
    void clearParams();

    // Throws DatabaseError with the server's text when the call fails.
    void execProc();

    // Whether the last call got as far as asking for its commit: a call that
    // failed before that left nothing behind; one that failed after it may
    // have been committed all the same.
    bool commitSent() const { return m_commitSent; }

    // The statement sent to the server, with "?" for each input.
    QString statement() const;

    // Context variables of the call's own transaction (USER_TRANSACTION),
    // for what a trigger does with the call's rows: set before the
    // procedure runs, and read after it, before the commit. They hold until
    // clearTransactionContext() (clearParams() keeps them).
    void setTransactionContext(const QString &name, const QVariant &value);
    void readTransactionContext(const QString &name);
    QVariant transactionContext(const QString &name) const { return m_contextRead.value(name); }
    void clearTransactionContext();

private:
    void execOnce();
    qsizetype indexOf(const QString &name) const;

    FDConnection *m_connection;
    QString m_procedureName;
    QList<Param> m_params;
    QList<QVariant> m_values;
    bool m_commitSent = false;
    QList<QPair<QString, QVariant>> m_contextSet;
    QStringList m_contextNames;
    QHash<QString, QVariant> m_contextRead;
};
