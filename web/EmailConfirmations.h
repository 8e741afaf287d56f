#pragma once

#include "web/Sessions.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <mutex>

// The codes that confirm a host's new e-mail address, kept in the service's
// memory (only their hashes) for a day: six random digits, sent to the
// address; five wrong codes end one, and a new one must be asked for.
class EmailConfirmations
{
public:
    static constexpr int maxTries = 5;
    static constexpr qint64 lifetimeSeconds = 24 * 60 * 60;

    explicit EmailConfirmations(Sessions::Clock clock);

    // A new code for the host's address, in place of any before it.
    QString start(int hostId, const QString &email);
    enum class Check { Confirmed, Wrong, TooMany, None };
    // Confirmed ends the code; the fifth wrong one too (TooMany); None: no
    // code for that address (never sent, ended or past its day).
    Check check(int hostId, const QString &email, const QString &typed);
    // Whether a code for the address waits to be typed.
    bool pending(int hostId, const QString &email);

private:
    struct Code
    {
        QString email;
        QByteArray hash;
        int wrong = 0;
        qint64 created = 0;
    };
    bool live(const Code &code, const QString &email) const;

    Sessions::Clock m_clock;
    std::mutex m_mutex;
    QHash<int, Code> m_codes;
};
