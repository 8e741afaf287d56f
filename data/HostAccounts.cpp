#include "data/HostAccounts.h"

#include "data/DatabaseError.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/StorableText.h"

#include <QCryptographicHash>

#include <sodium.h>

#include <algorithm>
#include <semaphore>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace HostAccounts {

namespace {

// Each check holds 64 MiB while it runs: a few at once at most, so that a
// burst of sign-ins costs time, not the machine's memory.
std::counting_semaphore<8> &hashing()
{
    static std::counting_semaphore<8> available(4);
    return available;
}

struct HashingSlot
{
    HashingSlot() { hashing().acquire(); }
    ~HashingSlot() { hashing().release(); }
};

void initialise()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not start");
}

// Whether a user name (normalised) may be one the database holds: no
// longer than the column and in its character set. Any other is asked
// nothing, as an unknown name.
bool storableUser(const QString &name)
{
    return name.size() <= maxUserLength && StorableText::fits(name);
}

// A hash no password matches, checked when there is no account, so that a
// wrong user takes as long to refuse as a wrong password.
const QString &decoy()
{
    static const QString instance = hash(temporaryPassword());
    return instance;
}

} // namespace

QString hash(const QString &password)
{
    initialise();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    const HashingSlot slot;
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("out of memory hashing a password");
    return QString::fromLatin1(out);
}

bool verify(const QString &password, const QString &stored)
{
    initialise();
    if (!stored.startsWith(u"$argon2id$"_s))
        return false;
    const QByteArray bytes = password.toUtf8();
    const HashingSlot slot;
    return crypto_pwhash_str_verify(stored.toLatin1().constData(), bytes.constData(), quint64(bytes.size())) == 0;
}

QString temporaryPassword()
{
    initialise();
    static const QString alphabet = u"ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789"_s;
    QString password;
    for (int i = 0; i < temporaryLength; ++i)
        password += alphabet.at(int(randombytes_uniform(uint32_t(alphabet.size()))));
    return password;
}

QString normalisedUser(const QString &user)
{
    return user.trimmed().toLower();
}

QString newTemporaryPassword(FDConnection &connection, int hostId, const QString &user)
{
    const QString name = normalisedUser(user);
    FDQuery taken(&connection, {u"SELECT COUNT(*) AS N FROM ANFITRIOES WHERE USUARIO = :USUARIO AND ID <> :ID"_s});
    taken.setParam(u"USUARIO"_s, name);
    taken.setParam(u"ID"_s, hostId);
    taken.open();
    if (taken.value(0, u"N"_s).toInt() > 0)
        throw UserTaken();
    const QString password = temporaryPassword();
    FDQuery store(&connection, {u"UPDATE ANFITRIOES SET USUARIO = :USUARIO, SENHA = :SENHA, TROCAR_SENHA = 'S',"_s,
                                u"FALHAS = 0, BLOQUEADO_ATE = NULL WHERE ID = :ID"_s});
    store.setParam(u"USUARIO"_s, name);
    store.setParam(u"SENHA"_s, hash(password));
    store.setParam(u"ID"_s, hostId);
    try {
        store.execute();
    } catch (const DatabaseError &e) {
        // Another station gave the name away in the meantime.
        if (QString::fromUtf8(e.what()).contains(u"IX_ANFITRIOES_USUARIO"_s))
            throw UserTaken();
        throw;
    }
    return password;
}

QByteArray accountFingerprint(const QString &storedHash)
{
    return QCryptographicHash::hash(storedHash.toUtf8(), QCryptographicHash::Sha256);
}

bool accountHolds(FDConnection &connection, int hostId, const QByteArray &fingerprint)
{
    FDQuery q(&connection, {u"SELECT ATIVO, SENHA FROM ANFITRIOES WHERE ID = :ID"_s});
    q.setParam(u"ID"_s, hostId);
    q.open();
    return !q.isEmpty() && q.value(0, u"ATIVO"_s).toString().trimmed() == u"S"_s && !q.value(0, u"SENHA"_s).isNull()
           && accountFingerprint(q.value(0, u"SENHA"_s).toString()) == fingerprint;
}

SignIn signIn(FDConnection &connection, const QString &user, const QString &password, bool refuse)
{
    SignIn answer;
    // No stored name is like these: answered as any unknown name, after the
    // same work, without asking the database what it cannot hold.
    const QString name = normalisedUser(user);
    const bool storable = storableUser(name);
    FDQuery q(&connection, {u"SELECT ID, NOME, SENHA, TROCAR_SENHA,"_s,
                            u"  IIF(BLOQUEADO_ATE > CURRENT_TIMESTAMP, 1, 0) AS BLOQUEADO"_s,
                            u"FROM ANFITRIOES WHERE USUARIO = :USUARIO AND ATIVO = 'S'"_s});
    q.setParam(u"USUARIO"_s, storable ? name : QString());
    q.open();
    const bool account = storable && !q.isEmpty() && !q.value(0, u"SENHA"_s).isNull();
    const bool locked = refuse || (account && q.value(0, u"BLOQUEADO"_s).toInt() == 1);
    // One Argon2id check whatever the case: the time tells nothing.
    const bool right = verify(password, account && !locked ? q.value(0, u"SENHA"_s).toString() : decoy());
    if (locked) {
        answer.result = SignIn::Result::Locked;
        return answer;
    }
    if (!account || !right)
        return answer;
    answer.hostId = q.value(0, u"ID"_s).toInt();
    FDQuery ok(&connection, {u"UPDATE ANFITRIOES SET ULTIMO_ACESSO = CURRENT_TIMESTAMP WHERE ID = :ID"_s});
    ok.setParam(u"ID"_s, answer.hostId);
    try {
        ok.execute();
    } catch (const DatabaseError &e) {
        // Two sign-ins of one host at once: the other one has just noted it.
        if (e.sqlCode() != -913)
            throw;
    }
    answer.result = SignIn::Result::Ok;
    answer.user = name;
    answer.name = q.value(0, u"NOME"_s).toString();
    answer.mustChange = q.value(0, u"TROCAR_SENHA"_s).toString().trimmed() == u"S"_s;
    answer.account = accountFingerprint(q.value(0, u"SENHA"_s).toString());
    return answer;
}

void lock(FDConnection &connection, const QString &user)
{
    const QString name = normalisedUser(user);
    if (!storableUser(name))
        return;
    FDQuery q(&connection, {u"UPDATE ANFITRIOES SET BLOQUEADO_ATE ="_s,
                            u"  DATEADD(CAST(:MINUTOS AS INTEGER) MINUTE TO CURRENT_TIMESTAMP)"_s,
                            u"WHERE USUARIO = :USUARIO"_s});
    q.setParam(u"MINUTOS"_s, lockMinutes);
    q.setParam(u"USUARIO"_s, name);
    q.execute();
}

Change changePassword(FDConnection &connection, int hostId, const QString &current, const QString &next,
                      const QString &confirmation, QByteArray *account, bool refuse)
{
    FDQuery q(&connection, {u"SELECT USUARIO, SENHA FROM ANFITRIOES WHERE ID = :ID"_s});
    q.setParam(u"ID"_s, hostId);
    q.open();
    const bool right = verify(current, q.isEmpty() || refuse ? decoy() : q.value(0, u"SENHA"_s).toString());
    if (!right)
        return Change::WrongCurrent;
    if (std::count_if(next.cbegin(), next.cend(), [](QChar c) { return !c.isSpace(); }) < minimumLength)
        return Change::TooShort;
    if (next == current)
        return Change::SameAsCurrent;
    if (normalisedUser(next) == q.value(0, u"USUARIO"_s).toString())
        return Change::EqualsUser;
    if (next != confirmation)
        return Change::ConfirmationDiffers;
    const QString stored = hash(next);
    FDQuery store(&connection, {u"UPDATE ANFITRIOES SET SENHA = :SENHA, TROCAR_SENHA = 'N' WHERE ID = :ID"_s});
    store.setParam(u"SENHA"_s, stored);
    store.setParam(u"ID"_s, hostId);
    store.execute();
    if (account)
        *account = accountFingerprint(stored);
    return Change::Done;
}

} // namespace HostAccounts
