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

private:
    QString m_message;
    int m_sqlCode;
};
