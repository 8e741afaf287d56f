#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

// Who is signed in, kept in the service's memory: a session is 128 random
// bits, with its own form token. A page before sign-in has a session too
// (host 0), so that the sign-in form carries a token; those are many and
// cheap to ask for, so they are capped (the oldest go first) and last 10
// minutes. A signed-in session ends at sign-out, after 30 minutes without
// a request and 12 hours after sign-in; a host keeps at most 10 (the
// oldest ends). Creating, finding and ending a session cost the same
// however many there are.
class Sessions
{
public:
    static constexpr qint64 idleSeconds = 30 * 60;
    static constexpr qint64 lifetimeSeconds = 12 * 60 * 60;
    static constexpr qint64 anonymousSeconds = 10 * 60;
    static constexpr int maxAnonymous = 10000;
    static constexpr int maxPerHost = 10;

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
        qint64 created = 0;
        qint64 lastSeen = 0;
    };

    // The clock, in seconds; tests move it.
    using Clock = std::function<qint64()>;
    explicit Sessions(Clock clock = {});

    // A new session with its own id and token.
    Session create(int hostId = 0, const QString &user = QString(), const QString &name = QString(),
                   bool mustChange = false, const QByteArray &account = QByteArray());
    // The session of an id, seen now; none when unknown or past its time
    // (it is forgotten then).
    std::optional<Session> find(const QString &id);
    void end(const QString &id);
    // Ends every session of the host but the one kept.
    void endAllOf(int hostId, const QString &kept = QString());
    // How many sessions are kept, signed in or not (for the tests and the
    // benchmark's flood).
    qsizetype size();

    // Whether a token sent with a form is the session's, compared in
    // constant time.
    static bool tokenMatches(const Session &session, const QString &sent);

private:
    static QString randomHex(int bytes);
    bool expired(const Session &s, qint64 now) const;
    void erase(QHash<QString, Session>::iterator it);

    Clock m_clock;
    std::mutex m_mutex;
    QHash<QString, Session> m_sessions;
    // Ids in the order they were created: those before sign-in, and each
    // host's. An id already ended is skipped when reached.
    std::deque<QString> m_anonymousOrder;
    qsizetype m_anonymous = 0;
    QHash<int, std::deque<QString>> m_hostOrder;
};
