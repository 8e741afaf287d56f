#pragma once

#include <QString>

class FDConnection;

// The hosts' accounts for their web page: user names, passwords kept only
// as libsodium Argon2id strings, temporary passwords that must be changed,
// and the lockout after failed sign-ins, counted in the database so that it
// outlives a restart of the service. Each call is one transaction.
namespace HostAccounts {

inline constexpr int maxFailures = 5;       // in a row, then locked
inline constexpr int lockMinutes = 15;
inline constexpr int temporaryLength = 12;
inline constexpr int minimumLength = 10;

// The Argon2id string of a password (64 MiB, 2 passes), and its check.
QString hash(const QString &password);
bool verify(const QString &password, const QString &stored);

// A random password of temporaryLength letters and digits, none that reads
// like another (no 0/O, 1/l/I).
QString temporaryPassword();

// Gives the host a user name (trimmed, lower case) and a new temporary
// password, which must be changed at the next sign-in; the failures and any
// lockout are cleared. Returns the password, the only time it can be read.
// Throws UserTaken when another host has that name, and DatabaseError.
class UserTaken : public std::exception
{
public:
    const char *what() const noexcept override { return "user name taken"; }
};
QString newTemporaryPassword(FDConnection &connection, int hostId, const QString &user);

// The user name as stored: trimmed, lower case.
QString normalisedUser(const QString &user);

struct SignIn
{
    enum class Result { Ok, Invalid, Locked } result = Result::Invalid;
    int hostId = 0;
    QString user;
    QString name;            // the host's name
    bool mustChange = false; // signed in with a temporary password
};

// Checks a sign-in: an unknown or inactive user, or a host without a
// password, and a wrong password are all Invalid; a wrong password counts a
// failure, and the maxFailures-th in a row locks the account for lockMinutes
// (the server's clock), during which even the right password gives Locked.
// A right one clears the failures and notes the sign-in.
SignIn signIn(FDConnection &connection, const QString &user, const QString &password);

// Replaces the password of a signed-in host after checking the current one;
// the new one no longer must be changed.
enum class Change { Done, WrongCurrent, TooShort, EqualsUser, ConfirmationDiffers };
Change changePassword(FDConnection &connection, int hostId, const QString &current, const QString &next,
                      const QString &confirmation);

} // namespace HostAccounts
