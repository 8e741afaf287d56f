/*
 * Limits password guessing with two tables of counts under one mutex, one by name and address, one
 * by name alone. An attempt passes admit, which reserves a place in both, then ends in either
 * settle or release, which give it back. Expired failures are dropped lazily, whenever a count is
 * measured.
 */
#include "web/SignInGuard.h"

using namespace Qt::StringLiterals;

namespace {

QString key(const QString &user, const QString &address)
{
    return user + u'\n' + address;
}

} // namespace

SignInGuard::SignInGuard(Clock clock)
    : m_clock(std::move(clock))
{
}

int SignInGuard::Count::size(qint64 now)
{
    // Failures are stored oldest first, so the loop can stop at the first recent one. One made at
    // 100 still counts at 1000 and goes at 1001.
    while (!failures.empty() && now - failures.front() > windowSeconds)
        failures.pop_front();
    return int(failures.size()) + pending;
}

void SignInGuard::sweep(qint64 now)
{
    // Names tried once and never again would pile up: the counts with
    // nothing left in the window go, once the table has doubled.
    for (QHash<QString, Count> *table : {&m_byAddress, &m_byName})
        for (auto it = table->begin(); it != table->end();)
            it = it->size(now) == 0 ? table->erase(it) : std::next(it);
    // With 600 counts left, the next sweep waits until there are more than 1200.
    m_sweepAt = qMax<qsizetype>(1024, 2 * (m_byAddress.size() + m_byName.size()));
}

bool SignInGuard::admit(const QString &user, const QString &address)
{
    std::lock_guard lock(m_mutex);
    const qint64 now = m_clock();
    if (m_byAddress.size() + m_byName.size() > m_sweepAt)
        sweep(now);
    Count &here = m_byAddress[key(user, address)];
    Count &everywhere = m_byName[user];
    // Pending attempts weigh like failures: three failures and two pending refuse a sixth.
    if (here.size(now) >= perAddress || everywhere.size(now) >= perName)
        return false;
    ++here.pending;
    ++everywhere.pending;
    return true;
}

bool SignInGuard::settle(const QString &user, const QString &address, bool failed)
{
    std::lock_guard lock(m_mutex);
    const qint64 now = m_clock();
    auto [here, everywhere] = settled(user, address);
    if (!failed) {
        // The password is known at this address; the others still count.
        here.failures.clear();
        return false;
    }
    everywhere.size(now);   // drops the failures past the window
    // Only the step from 19 to 20 failures returns true.
    const bool lockedBefore = everywhere.failures.size() >= size_t(perName);
    here.failures.push_back(now);
    everywhere.failures.push_back(now);
    return !lockedBefore && everywhere.failures.size() >= size_t(perName);
}

void SignInGuard::release(const QString &user, const QString &address)
{
    std::lock_guard lock(m_mutex);
    settled(user, address);
}

std::pair<SignInGuard::Count &, SignInGuard::Count &> SignInGuard::settled(const QString &user, const QString &address)
{
    Count &here = m_byAddress[key(user, address)];
    Count &everywhere = m_byName[user];
    // Never below zero, or later attempts would get extra places.
    here.pending = qMax(0, here.pending - 1);
    everywhere.pending = qMax(0, everywhere.pending - 1);
    return {here, everywhere};
}
