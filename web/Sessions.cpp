#include "web/Sessions.h"

#include <QDateTime>

#include <sodium.h>

using namespace Qt::StringLiterals;

Sessions::Sessions(Clock clock)
    : m_clock(clock ? std::move(clock) : [] { return QDateTime::currentSecsSinceEpoch(); })
{
    if (sodium_init() < 0)
        qFatal("libsodium could not start");
}

QString Sessions::randomHex(int bytes)
{
    QByteArray random(bytes, Qt::Uninitialized);
    randombytes_buf(random.data(), size_t(random.size()));
    return QString::fromLatin1(random.toHex());
}

bool Sessions::expired(const Session &s, qint64 now) const
{
    if (s.hostId == 0)
        return now - s.created > anonymousSeconds;
    return now - s.lastSeen > idleSeconds || now - s.created > lifetimeSeconds;
}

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
    s.created = s.lastSeen = m_clock();
    if (hostId == 0) {
        // The oldest go first: past their time, or to make room. Each id is
        // passed over once, so a creation costs the same on average however
        // many there are.
        while (!m_anonymousOrder.empty()) {
            const auto it = m_sessions.find(m_anonymousOrder.front());
            const bool gone = it == m_sessions.end() || it->hostId != 0;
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
    return !a.isEmpty() && a.size() == b.size() && sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}
