#pragma once

#include <QString>

#include <stdexcept>

// A failure of a database call, carrying the client's own error text and the
// Firebird SQLCODE. The windows let it reach the standard error box.
class DatabaseError : public std::runtime_error
{
public:
    DatabaseError(const QString &message, int sqlCode = 0)
        : std::runtime_error(message.toStdString()), m_message(message), m_sqlCode(sqlCode)
    {
    }

    const QString &message() const { return m_message; }
    int sqlCode() const { return m_sqlCode; }

    // Another transaction changed the same row first (an update conflict, a
    // lock conflict, a deadlock): the row is theirs, not a fault.
    bool isConcurrentWrite() const
    {
        if (m_sqlCode == -913 || m_sqlCode == -901)
            return true;
        for (const char *sign : {"update conflict", "lock conflict", "deadlock"})
            if (m_message.contains(QLatin1StringView(sign), Qt::CaseInsensitive))
                return true;
        return false;
    }

private:
    QString m_message;
    int m_sqlCode;
};
