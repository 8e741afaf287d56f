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

    struct HeldCode
    {
        int invitationId = 0;
        QString code;
        QString message;
        QString email;   // where the site's mail also sends it
        bool shown = false;
    };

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
        // A new invitation code waiting for its page: shown there once,
        // with its QR picture while that page is the one shown.
        HeldCode code;
        // A message for the next page shown ("Convite cancelado."), and
        // whether it tells of something refused.
        QString notice;
        bool noticeRefused = false;
        // The one-time values of the forms sent, the latest last, with the
        // page each send landed on (empty while its work runs).
        std::deque<std::pair<QString, QString>> forms;
    };

    // The clock, in seconds; tests move it.
    using Clock = std::function<qint64()>;
    explicit Sessions(Clock clock = {});
    const Clock &clock() const { return m_clock; }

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

    // A form's one-time value: a form sent twice (Back and send again, a
    // reload that resends) does its work once, and the second send lands
    // where the first did. claimForm() answers First for a value not sent
    // before (its work may run), Again with the first send's landing page,
    // Busy while the first send's work runs, Invalid for a value that is
    // none or a session that is gone. settleForm() records where the work
    // landed; releaseForm() forgets a send whose work was refused, so that
    // the form corrected can be sent again.
    static constexpr int maxFormsKept = 64;
    static QString newFormValue();
    enum class Claim { First, Again, Busy, Invalid };
    Claim claimForm(const QString &id, const QString &once, QString *landedAt = nullptr);
    void settleForm(const QString &id, const QString &once, const QString &landedAt);
    void releaseForm(const QString &id, const QString &once);

    // A new code held until the invitation's page shows it. showCode()
    // gives it the first time that page is asked for (and marks it shown);
    // asked again, the code is forgotten. shownCode() gives it, for the QR
    // picture, only while it is shown; forgetCode() drops it (another page
    // was opened).
    void holdCode(const QString &id, int invitationId, const QString &code, const QString &message,
                  const QString &email = QString());
    std::optional<HeldCode> showCode(const QString &id, int invitationId);
    QString shownCode(const QString &id, int invitationId);
    void forgetCode(const QString &id);

    void setNotice(const QString &id, const QString &notice, bool refused = false);
    QString takeNotice(const QString &id, bool *refused = nullptr);

private:
    static QString randomHex(int bytes);
    // Runs the change on the live session of the id, under the lock; false
    // when there is none.
    template<typename Change>
    bool change(const QString &id, Change change);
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
