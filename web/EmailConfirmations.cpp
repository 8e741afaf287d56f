/*
 * Keeps at most one code per host in a map guarded by m_mutex. start() stores a code's hash and
 * returns its text to the caller, check() compares what was typed and removes the code on success
 * or after too many misses, and pending() just looks. Expiry is judged when a code is looked up.
 */
#include "web/EmailConfirmations.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <sodium.h>

namespace {
QByteArray hashOf(const QString &code)
{
    return QCryptographicHash::hash(code.toLatin1(), QCryptographicHash::Sha256);
}
} // namespace

EmailConfirmations::EmailConfirmations(Sessions::Clock clock)
    : m_clock(clock ? std::move(clock) : [] { return QDateTime::currentSecsSinceEpoch(); })
{
}

bool EmailConfirmations::live(const Code &code, const QString &email) const
{
    return code.email.compare(email, Qt::CaseInsensitive) == 0 && m_clock() - code.created <= lifetimeSeconds;
}

QString EmailConfirmations::start(int hostId, const QString &email)
{
    // Padded with zeros to six digits: 42 becomes "000042".
    const QString code = QStringLiteral("%1").arg(randombytes_uniform(1000000), 6, 10, QChar(u'0'));
    std::lock_guard lock(m_mutex);
    m_codes.insert(hostId, {email, hashOf(code), 0, m_clock()});
    return code;
}

EmailConfirmations::Check EmailConfirmations::check(int hostId, const QString &email, const QString &typed)
{
    const QByteArray sent = hashOf(typed.trimmed());
    std::lock_guard lock(m_mutex);
    const auto it = m_codes.find(hostId);
    if (it == m_codes.end() || !live(*it, email))
        return Check::None;
    if (sodium_memcmp(sent.constData(), it->hash.constData(), size_t(sent.size())) == 0) {
        m_codes.erase(it);
        return Check::Confirmed;
    }
    // The count goes up before the comparison, so with maxTries at 5 the fourth miss gives Wrong
    // and the fifth removes the code.
    if (++it->wrong >= maxTries) {
        m_codes.erase(it);
        return Check::TooMany;
    }
    return Check::Wrong;
}

bool EmailConfirmations::pending(int hostId, const QString &email)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_codes.constFind(hostId);
    return it != m_codes.cend() && live(*it, email);
}
