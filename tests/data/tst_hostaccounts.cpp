// The hosts' accounts on a real database: sign-in, the lockout counted in
// the database (so that it outlives the service), its end, and the rules of
// a new password.
#include "../support/DataFixture.h"

#include "data/FDConnection.h"
#include "data/HostAccounts.h"

#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using HostAccounts::SignIn;
using Result = HostAccounts::SignIn::Result;

// Lets the enum be used as the type of a test data column.
Q_DECLARE_METATYPE(HostAccounts::Change)

class TestHostAccounts : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataFixture> m_data;
    // Issued anew by init() for every test, so tests have to refer to this member and cannot use a
    // fixed text.
    QString m_password;   // the temporary password of host 1, "clara"

    FDConnection &conn() { return m_data->connection(); }
    void execute(const QString &sql) { m_data->execute(sql); }
    QString value(const QString &sql) { return m_data->value(sql); }

private slots:
    void init()
    {
        m_data = std::make_unique<DataFixture>();
        QVERIFY2(m_data->isValid(), qPrintable(m_data->error()));
        // Without the account columns in the schema none of the calls below could work, so init()
        // stops here.
        QVERIFY(conn().features().hostAccounts());
        // The tests rely on the order of these inserts: the fresh database numbers the hosts 1 and
        // 2, and later statements use those IDs directly.
        execute(u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. CLARA', 2)"_s);
        execute(u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('ANA', 4)"_s);
        // The user name is given with blanks and a capital on purpose. Tests sign in as "clara" or
        // "CLARA", so it must be stored trimmed and compared without regard to case.
        m_password = HostAccounts::newTemporaryPassword(conn(), 1, u" Clara "_s);
    }
    void cleanup()
    {
        m_data.reset();
    }

    void aTemporaryPasswordSignsInAndMustBeChanged()
    {
        QCOMPARE(m_password.size(), 12);
        // Also gives the second host an account, and shows that two hosts do not get the same
        // temporary password.
        QVERIFY(m_password != HostAccounts::newTemporaryPassword(conn(), 2, u"ana"_s));
        const SignIn s = HostAccounts::signIn(conn(), u"CLARA"_s, m_password);
        QCOMPARE(s.result, Result::Ok);
        QCOMPARE(s.hostId, 1);
        QCOMPARE(s.name, u"SRA. CLARA"_s);
        QVERIFY(s.mustChange);
        // A successful sign-in leaves its time in the host's row; the column is read from the
        // database, as SignIn is not asked for it.
        QVERIFY(!value(u"SELECT ULTIMO_ACESSO FROM ANFITRIOES WHERE ID = 1"_s).isEmpty());
        QCOMPARE(HostAccounts::changePassword(conn(), 1, m_password, u"cavalo-azul-7"_s, u"cavalo-azul-7"_s),
                 HostAccounts::Change::Done);
        // The change replaces the temporary password at once, so it no longer signs in, and the
        // new one no longer asks for a change.
        QCOMPARE(HostAccounts::signIn(conn(), u"clara"_s, m_password).result, Result::Invalid);
        const SignIn after = HostAccounts::signIn(conn(), u"clara"_s, u"cavalo-azul-7"_s);
        QCOMPARE(after.result, Result::Ok);
        QVERIFY(!after.mustChange);
    }

    void wrongUserInactiveHostAndNoPasswordAreRefusedAlike_data()
    {
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<QString>("user");
        // Each row uses the right password of host 1, so the refusal can come only from the name
        // or from the state of the host's row.
        QTest::newRow("unknown user") << QString() << u"clarice"_s;
        QTest::newRow("inactive host") << u"UPDATE ANFITRIOES SET ATIVO = 'N' WHERE ID = 1"_s << u"clara"_s;
        QTest::newRow("no password yet") << u"UPDATE ANFITRIOES SET SENHA = NULL WHERE ID = 1"_s << u"clara"_s;
    }
    void wrongUserInactiveHostAndNoPasswordAreRefusedAlike()
    {
        QFETCH(QString, prepare);
        QFETCH(QString, user);
        if (!prepare.isEmpty())
            execute(prepare);
        const SignIn s = HostAccounts::signIn(conn(), user, m_password);
        QCOMPARE(s.result, Result::Invalid);
        // The answer carries no host ID, so a caller cannot tell these cases apart or learn that
        // the account exists.
        QCOMPARE(s.hostId, 0);
    }

    // A lock of the account (the service's 20th failure) refuses the right
    // password from everywhere for 15 minutes of the server's clock, and
    // ends by itself; wrong passwords alone are not counted here. A check
    // the caller refuses answers Locked for known and unknown names alike.
    void aLockedAccountRefusesTheRightPasswordUntilItsEnd()
    {
        // Eight failures in a row, then the right password still works: signIn() itself neither
        // counts them nor locks.
        for (int i = 0; i < 8; ++i)
            QCOMPARE(HostAccounts::signIn(conn(), u"clara"_s, u"errada"_s).result, Result::Invalid);
        QCOMPARE(HostAccounts::signIn(conn(), u"clara"_s, m_password).result, Result::Ok);
        // The name is cleaned up as at sign-in, so blanks and capitals still reach the account of
        // "clara".
        HostAccounts::lock(conn(), u" Clara "_s);
        QCOMPARE(HostAccounts::signIn(conn(), u"clara"_s, m_password).result, Result::Locked);
        // The database computes the remaining seconds, so both ends of the interval come from the
        // same clock, and a difference to this process's clock does not matter.
        const int left = value(u"SELECT DATEDIFF(SECOND FROM CURRENT_TIMESTAMP TO BLOQUEADO_ATE) FROM ANFITRIOES "
                               u"WHERE ID = 1"_s)
                             .toInt();
        // 15 minutes are 900 seconds. Anything from 871 to 900 passes, which leaves a slow run
        // almost half a minute between the lock and this query.
        QVERIFY2(left > 15 * 60 - 30 && left <= 15 * 60, qPrintable(QString::number(left)));
        // Another account is not touched.
        QCOMPARE(value(u"SELECT COALESCE(BLOQUEADO_ATE, '-') FROM ANFITRIOES WHERE ID = 2"_s), u"-"_s);
        // Neither an unknown name nor one with a character the columns cannot hold may raise an
        // error; both calls simply find nothing to lock.
        HostAccounts::lock(conn(), u"ninguém"_s);
        HostAccounts::lock(conn(), u"😀"_s);

        // Fifteen minutes later, as the database counts them.
        execute(u"UPDATE ANFITRIOES SET BLOQUEADO_ATE = DATEADD(-1 SECOND TO CURRENT_TIMESTAMP) WHERE ID = 1"_s);
        // The end time is still in the row but lies in the past, so nothing has to clear it before
        // the account works again.
        QCOMPARE(HostAccounts::signIn(conn(), u"clara"_s, m_password).result, Result::Ok);
        // The last argument says that the caller refuses the check. The answer is then Locked even
        // for clara's right password, and the same for a name that does not exist.
        for (const QString &user : {u"clara"_s, u"clarice"_s})
            QCOMPARE(HostAccounts::signIn(conn(), user, m_password, true).result, Result::Locked);
    }

    void aNewPasswordFollowsTheRules_data()
    {
        // Temporary passwords are not known when the rows are built. An empty "current" therefore
        // stands for the right one, and "<current>" as the new password asks for the same one
        // again; the test fills in both.
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<HostAccounts::Change>("answer");
        const QString good = u"ipê-amarelo-22"_s;
        // The new password is acceptable here, so only the wrong current one can be the reason for
        // the refusal.
        QTest::newRow("wrong current") << u"outra"_s << good << good << HostAccounts::Change::WrongCurrent;
        QTest::newRow("nine characters") << QString() << u"123456789"_s << u"123456789"_s
                                         << HostAccounts::Change::TooShort;
        QTest::newRow("confirmation differs") << QString() << good << good + u"x"_s
                                              << HostAccounts::Change::ConfirmationDiffers;
        // Blanks do not count towards the length, so ten of them count as none.
        QTest::newRow("ten blanks") << QString() << QString(10, u' ') << QString(10, u' ')
                                    << HostAccounts::Change::TooShort;
        // 19 characters in all, but only nine once the blanks are left out.
        QTest::newRow("nine letters among blanks") << QString() << u" a b c d e f g h i "_s << u" a b c d e f g h i "_s
                                                   << HostAccounts::Change::TooShort;
        QTest::newRow("the temporary one again") << QString() << u"<current>"_s << u"<current>"_s
                                                 << HostAccounts::Change::SameAsCurrent;
        QTest::newRow("accepted") << QString() << good << good << HostAccounts::Change::Done;
    }
    void aNewPasswordFollowsTheRules()
    {
        QFETCH(QString, current);
        QFETCH(QString, next);
        QFETCH(QString, confirmation);
        QFETCH(HostAccounts::Change, answer);
        // The confirmation is replaced as well, or the row would fail for differing texts before
        // equality with the current password mattered.
        if (next == u"<current>"_s)
            next = confirmation = m_password;
        QCOMPARE(HostAccounts::changePassword(conn(), 1, current.isEmpty() ? m_password : current, next, confirmation),
                 answer);
        const bool changed = answer == HostAccounts::Change::Done;
        // Checks the effect and not only the answer: after a refusal the old password must still
        // sign in, and after Done the new one must.
        QCOMPARE(HostAccounts::signIn(conn(), u"clara"_s, changed ? next : m_password).result, Result::Ok);
    }

    void aPasswordEqualToTheUserNameIsRefused()
    {
        // A user name long enough to be a password.
        const QString user = u"clara.souza"_s;
        // Issues a password under a new user name for host 1, which then replaces "clara" for the
        // comparison below. With 11 characters the name is not refused for its length first.
        const QString password = HostAccounts::newTemporaryPassword(conn(), 1, user);
        // The capitals differ from the stored user name, so the comparison must ignore case.
        QCOMPARE(HostAccounts::changePassword(conn(), 1, password, u"Clara.Souza"_s, u"Clara.Souza"_s),
                 HostAccounts::Change::EqualsUser);
    }
};

QTEST_MAIN(TestHostAccounts)
#include "tst_hostaccounts.moc"
