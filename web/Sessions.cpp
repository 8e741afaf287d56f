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
    s.lastSeen = m_clock();
    // Forget the idle ones while here, so that the map does not grow.
    for (auto it = m_sessions.begin(); it != m_sessions.end();)
        it = s.lastSeen - it->second.lastSeen > idleSeconds ? m_sessions.erase(it) : std::next(it);
    m_sessions[s.id] = s;
    return s;
}

std::optional<Sessions::Session> Sessions::find(const QString &id)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_sessions.find(id);
    if (it == m_sessions.end())
        return std::nullopt;
    const qint64 now = m_clock();
    if (now - it->second.lastSeen > idleSeconds) {
        m_sessions.erase(it);
        return std::nullopt;
    }
    it->second.lastSeen = now;
    return it->second;
}

void Sessions::end(const QString &id)
{
    std::lock_guard lock(m_mutex);
    m_sessions.erase(id);
}

void Sessions::endAllOf(int hostId, const QString &kept)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_sessions.begin(); it != m_sessions.end();)
        it = it->second.hostId == hostId && it->first != kept ? m_sessions.erase(it) : std::next(it);
}

bool Sessions::tokenMatches(const Session &session, const QString &sent)
{
    const QByteArray a = session.token.toLatin1();
    const QByteArray b = sent.toLatin1();
    return !a.isEmpty() && a.size() == b.size() && sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}
