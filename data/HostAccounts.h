#pragma once

#include <QString>

class FDConnection;

// The hosts' accounts for their web page: user names, passwords kept only
// as libsodium Argon2id strings, temporary passwords that must be changed,
// and the lock of an account for every address, kept in the database so
// that it outlives a restart of the service (the failures that lead to it
// are counted by the service). Each call is one transaction.
namespace HostAccounts {

inline constexpr int lockMinutes = 15;
inline constexpr int temporaryLength = 12;
inline constexpr int minimumLength = 10;
inline constexpr int maxUserLength = 60;   // ANFITRIOES.USUARIO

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

// What ends a host's sessions: the account made inactive, or its stored
// password replaced (by the host, the utility or a database tool). A
// session keeps the SHA-256 of the stored Argon2id string it signed in
// with, never the password; a request compares it with the row's.
QByteArray accountFingerprint(const QString &storedHash);
// Whether the host is active and still has the stored password of the
// fingerprint; one read of the host's row by its key.
bool accountHolds(FDConnection &connection, int hostId, const QByteArray &fingerprint);

struct SignIn
{
    enum class Result { Ok, Invalid, Locked } result = Result::Invalid;
    int hostId = 0;
    QString user;
    QString name;            // the host's name
    bool mustChange = false; // signed in with a temporary password
    QByteArray account;      // accountFingerprint() of the stored password
};

// Checks a sign-in: an unknown or inactive user (a name the database cannot
// hold or longer than any stored is unknown), or a host without a password,
// and a wrong password are all Invalid; an account locked in the database,
// or one the caller says is locked for this client (refuse), is Locked,
// the right password included. Every answer costs the same work: one
// reading of the account and one Argon2id check. A right password notes
// the sign-in.
SignIn signIn(FDConnection &connection, const QString &user, const QString &password, bool refuse = false);

// Locks the account of the user name for every address for lockMinutes
// (the server's clock); nothing when there is no such account.
void lock(FDConnection &connection, const QString &user);

// Replaces the password of a signed-in host after checking the current one;
// the new one no longer must be changed. With refuse, the current one is
// taken as wrong after the same work (its tries are counted by the caller). Done gives the new password's
// accountFingerprint() in account.
// TooShort: fewer than minimumLength characters that are not blanks.
enum class Change { Done, WrongCurrent, TooShort, EqualsUser, ConfirmationDiffers, SameAsCurrent };
Change changePassword(FDConnection &connection, int hostId, const QString &current, const QString &next,
                      const QString &confirmation, QByteArray *account = nullptr, bool refuse = false);

} // namespace HostAccounts
