#pragma once

#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <mutex>
#include <utility>

// Failed sign-ins (and wrong current passwords on the password page),
// counted in the service's memory per user name and client address, for
// names that exist and names that do not alike, so that the answers never
// tell them apart. Five failures from one address in 15 minutes lock the
// name for that address; twenty from any addresses lock it for all (the
// caller then notes the lock in the database, where it outlives a restart).
// An attempt takes its place in the count before its password is checked:
// of attempts made at once, those beyond the limit are refused unchecked.
class SignInGuard
{
public:
    static constexpr int perAddress = 5;
    static constexpr int perName = 20;
    static constexpr qint64 windowSeconds = 15 * 60;

    using Clock = std::function<qint64()>;
    explicit SignInGuard(Clock clock);

    // Takes an attempt's place; false (nothing taken) when the name is
    // locked for the address.
    bool admit(const QString &user, const QString &address);
    // The end of an admitted attempt. True when this failure locked the
    // name for every address.
    bool settle(const QString &user, const QString &address, bool failed);
    // Gives back an admitted attempt that was never answered (the database
    // failed under it): it counts neither way.
    void release(const QString &user, const QString &address);

private:
    struct Count
    {
        std::deque<qint64> failures;   // within the window, oldest first
        int pending = 0;               // admitted, not yet settled
        int size(qint64 now);
    };
    void sweep(qint64 now);
    // The counts of the name at the address and everywhere, with the
    // attempt's place given back (the mutex held).
    std::pair<Count &, Count &> settled(const QString &user, const QString &address);

    Clock m_clock;
    std::mutex m_mutex;
    QHash<QString, Count> m_byAddress;   // user + '\n' + address
    QHash<QString, Count> m_byName;
    qsizetype m_sweepAt = 1024;
};
