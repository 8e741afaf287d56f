/*
 * Keeps sessions in a hash by id, with deques of ids in creation order beside it that decide which
 * session gives way to a new one. One mutex guards all of it: create, find, end, endAllOf and size
 * lock it themselves, and the methods for forms, codes and notices go through change(), which
 * locks for them. Callers get copies of a session, so what they alter in one is not stored. Only
 * find() renews the idle time; an expired session is removed by find() or by a later create().
 */
#include "web/Sessions.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

#include <sodium.h>

using namespace Qt::StringLiterals;

Sessions::Sessions(Clock clock)
    : m_clock(clock ? std::move(clock) : [] { return QDateTime::currentSecsSinceEpoch(); })
{
    // sodium_init() returns 1 when the library is already initialised, so only a negative result
    // is a failure and a second Sessions object passes.
    if (sodium_init() < 0)
        qFatal("libsodium could not start");
}

QString Sessions::randomHex(int bytes)
{
    QByteArray random(bytes, Qt::Uninitialized);
    randombytes_buf(random.data(), size_t(random.size()));
    return QString::fromLatin1(random.toHex());
}

// The limits are exclusive: a session before sign-in still lives at 600 seconds and is expired at
// 601. Its age alone counts there, so requests don't prolong it.
bool Sessions::expired(const Session &s, qint64 now) const
{
    if (s.hostId == 0)
        return now - s.created > anonymousSeconds;
    return now - s.lastSeen > idleSeconds || now - s.created > lifetimeSeconds;
}

// The caller holds the lock. The counter is adjusted first because erasing invalidates the
// iterator. The id stays in its order deque, where create() or endAllOf() drops it later.
void Sessions::erase(QHash<QString, Session>::iterator it)
{
    if (it->hostId == 0)
        --m_anonymous;
    m_sessions.erase(it);
}

Sessions::Session Sessions::create(int hostId, const QString &user, const QString &name, bool mustChange,
                                   const QByteArray &account)
{
    Session s;
    s.id = randomHex(16);   // 128 bits
    s.token = randomHex(16);
    s.hostId = hostId;
    s.user = user;
    s.name = name;
    s.mustChange = mustChange;
    s.account = account;
    std::lock_guard lock(m_mutex);
    // Read under the lock, so that the deques' order follows the creation times and the loop below
    // can stop at the first live session.
    s.created = s.lastSeen = m_clock();
    if (hostId == 0) {
        // The oldest go first: past their time, or to make room. Each id is
        // passed over once, so a creation costs the same on average however
        // many there are.
        while (!m_anonymousOrder.empty()) {
            const auto it = m_sessions.find(m_anonymousOrder.front());
            const bool gone = it == m_sessions.end() || it->hostId != 0;
            // With 10000 sessions kept, the oldest is erased even if live; the count is then 9999,
            // the next live one stops the loop, and the new session brings it back to 10000.
            if (!gone && m_anonymous < maxAnonymous && !expired(*it, s.created))
                break;
            if (!gone)
                erase(it);
            m_anonymousOrder.pop_front();
        }
        m_anonymousOrder.push_back(s.id);
        ++m_anonymous;
    } else {
        std::deque<QString> &own = m_hostOrder[hostId];
        // Ended and expired ids go first, so that they don't use up the host's places and push out
        // a live session.
        std::erase_if(own, [&](const QString &id) {
            const auto it = m_sessions.find(id);
            if (it == m_sessions.end())
                return true;
            if (!expired(*it, s.created))
                return false;
            erase(it);
            return true;
        });
        while (own.size() >= size_t(maxPerHost)) {
            const auto it = m_sessions.find(own.front());
            if (it != m_sessions.end())
                erase(it);
            own.pop_front();
        }
        own.push_back(s.id);
    }
    m_sessions.insert(s.id, s);
    return s;
}

std::optional<Sessions::Session> Sessions::find(const QString &id)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_sessions.find(id);
    if (it == m_sessions.end())
        return std::nullopt;
    const qint64 now = m_clock();
    if (expired(*it, now)) {
        erase(it);
        return std::nullopt;
    }
    // Set before the copy is made, so the caller's copy carries the new time as well.
    it->lastSeen = now;
    return *it;
}

void Sessions::end(const QString &id)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_sessions.find(id);
    if (it != m_sessions.end())
        erase(it);
}

void Sessions::endAllOf(int hostId, const QString &kept)
{
    std::lock_guard lock(m_mutex);
    const auto own = m_hostOrder.find(hostId);
    if (own == m_hostOrder.end())
        return;
    // The predicate also erases the session itself, so the hash and the host's deque shrink
    // together. Ids that ended earlier are just dropped.
    std::erase_if(*own, [&](const QString &id) {
        if (id == kept)
            return false;
        const auto it = m_sessions.find(id);
        if (it != m_sessions.end())
            erase(it);
        return true;
    });
}

qsizetype Sessions::size()
{
    std::lock_guard lock(m_mutex);
    return m_sessions.size();
}

bool Sessions::tokenMatches(const Session &session, const QString &sent)
{
    const QByteArray a = session.token.toLatin1();
    const QByteArray b = sent.toLatin1();
    // sodium_memcmp needs equal lengths, hence the size check before it. An empty token matches
    // nothing, so a default-constructed Session is refused.
    return !a.isEmpty() && a.size() == b.size() && sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

// The callback runs with the mutex held, and the mutex is not recursive: calling another locking
// method from it would deadlock. An expired session counts as absent but is not erased here.
template<typename Change>
bool Sessions::change(const QString &id, Change change)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_sessions.find(id);
    if (it == m_sessions.end() || expired(*it, m_clock()))
        return false;
    change(*it);
    return true;
}

QString Sessions::newFormValue()
{
    return randomHex(16);
}

Sessions::Claim Sessions::claimForm(const QString &id, const QString &once, QString *landedAt)
{
    static const QRegularExpression shape(u"^[0-9a-f]{32}$"_s);
    if (!shape.match(once).hasMatch())
        return Claim::Invalid;
    // Stays Invalid if change() finds no live session and so never runs the callback.
    Claim claim = Claim::Invalid;
    change(id, [&](Session &s) {
        const auto sent = std::find_if(s.forms.begin(), s.forms.end(), [&](const auto &f) { return f.first == once; });
        if (sent != s.forms.end()) {
            claim = sent->second.isEmpty() ? Claim::Busy : Claim::Again;
            if (landedAt)
                *landedAt = sent->second;
            return;
        }
        // Looking up and recording happen under one lock, so of two simultaneous sends only one
        // gets First. At 64 values the oldest is dropped to make room.
        if (s.forms.size() >= size_t(maxFormsKept))
            s.forms.pop_front();
        s.forms.emplace_back(once, QString());
        claim = Claim::First;
    });
    return claim;
}

void Sessions::settleForm(const QString &id, const QString &once, const QString &landedAt)
{
    change(id, [&](Session &s) {
        for (auto &f : s.forms)
            if (f.first == once)
                f.second = landedAt;
    });
}

void Sessions::releaseForm(const QString &id, const QString &once)
{
    change(id, [&](Session &s) {
        // Only a send still without a landing page is forgotten; a settled one keeps answering
        // Again.
        std::erase_if(s.forms, [&](const auto &f) { return f.first == once && f.second.isEmpty(); });
    });
}

void Sessions::holdCode(const QString &id, int invitationId, const QString &code, const QString &message,
                        const QString &email)
{
    // A session holds one code at a time, so a new one replaces the last and starts as not shown.
    change(id, [&](Session &s) { s.code = {invitationId, code, message, email, false}; });
}

std::optional<Sessions::HeldCode> Sessions::showCode(const QString &id, int invitationId)
{
    std::optional<HeldCode> shown;
    change(id, [&](Session &s) {
        if (s.code.invitationId == invitationId && !s.code.shown) {
            s.code.shown = true;
            shown = s.code;
        } else {
            // Reached on a second request for the page, and also when another invitation is asked
            // for: either way the held code is lost.
            s.code = {};
        }
    });
    return shown;
}

QString Sessions::shownCode(const QString &id, int invitationId)
{
    QString code;
    change(id, [&](Session &s) {
        if (s.code.invitationId == invitationId && s.code.shown)
            code = s.code.code;
    });
    return code;
}

void Sessions::forgetCode(const QString &id)
{
    change(id, [&](Session &s) { s.code = {}; });
}

void Sessions::setNotice(const QString &id, const QString &notice, bool refused)
{
    change(id, [&](Session &s) {
        s.notice = notice;
        s.noticeRefused = refused;
    });
}

QString Sessions::takeNotice(const QString &id, bool *refused)
{
    QString notice;
    change(id, [&](Session &s) {
        // Reading empties the notice, so it appears once. If the session is gone, the refused flag
        // is left as the caller set it.
        notice = std::exchange(s.notice, QString());
        if (refused)
            *refused = s.noticeRefused;
    });
    return notice;
}
