#pragma once

#include <QString>

#include <functional>
#include <map>
#include <mutex>
#include <optional>

// Who is signed in, kept in the service's memory: a session is 128 random
// bits, with its own form token; it ends at sign-out and after 30 minutes
// without a request. A page before sign-in has a session too (host 0), so
// that the sign-in form carries a token.
class Sessions
{
public:
    static constexpr qint64 idleSeconds = 30 * 60;

    struct Session
    {
        QString id;
        QString token;
        int hostId = 0;          // 0: not signed in
        QString user;
        QString name;
        bool mustChange = false;
        // The SHA-256 of the password hash stored when the host signed in:
        // a change of it by anyone ends the session (HostAccounts::Account).
        QByteArray account;
        qint64 lastSeen = 0;
    };

    // The clock, in seconds; tests move it.
    using Clock = std::function<qint64()>;
    explicit Sessions(Clock clock = {});

    // A new session with its own id and token.
    Session create(int hostId = 0, const QString &user = QString(), const QString &name = QString(),
                   bool mustChange = false, const QByteArray &account = QByteArray());
    // The session of an id, seen now; none when unknown or idle too long
    // (it is forgotten then).
    std::optional<Session> find(const QString &id);
    void end(const QString &id);
    // Ends every session of the host but the one kept.
    void endAllOf(int hostId, const QString &kept = QString());

    // Whether a token sent with a form is the session's, compared in
    // constant time.
    static bool tokenMatches(const Session &session, const QString &sent);

private:
    static QString randomHex(int bytes);
    Clock m_clock;
    std::mutex m_mutex;
    std::map<QString, Session> m_sessions;
};
