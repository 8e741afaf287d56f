/*
 * Makes a throwaway Firebird database by running the project's shell scripts through bash and
 * gives tests ways to reach it. The constructor picks a path in its temporary folder and creates
 * the database there; the outcome is kept as an error text that is empty on success. Later script
 * runs and connections use that same path, with the server's address added when access goes
 * through the server. Scripts and connections take their password from one function, so they agree
 * on it.
 */
#include "TestDatabase.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

using namespace Qt::StringLiterals;

// Nothing is thrown on failure: the reason goes into m_error, so a test must check isValid()
// before using the database. Without a temporary folder m_path stays empty too.
TestDatabase::TestDatabase(Access access, bool demoPlaces, const QString &beforeStep)
    : m_access(access)
{
    if (!m_dir.isValid()) {
        m_error = u"no temporary folder"_s;
        return;
    }
    // The server runs as its own user and must be able to create the file.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                            | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther | QFileDevice::ExeOther
                                            | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                            | QFileDevice::ExeGroup);
    // Has to be set before create() runs, because target() builds its answer from m_path.
    m_path = m_dir.filePath(u"QUELMORAS.FDB"_s);
    m_error = create(target(), demoPlaces, beforeStep);
}

TestDatabase::~TestDatabase() = default;

QString TestDatabase::server() const
{
    return m_access == Access::Server ? u"127.0.0.1"_s : QString();
}

// A variable that is set but empty counts as unset, and the fallback is used.
QString TestDatabase::serverPassword()
{
    const QString fromEnv = qEnvironmentVariable("FIREBIRD_TEST_PASSWORD");
    return fromEnv.isEmpty() ? u"brisktone"_s : fromEnv;
}

QString TestDatabase::sourceDir()
{
    return QString::fromUtf8(QUELMORA_SOURCE_DIR);
}

// Waits up to 60 seconds. The script's error output goes straight to the test's own, and the
// password is handed over in the environment so that the server gets the one configure() will use.
bool TestDatabase::startServer()
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"FIREBIRD_TEST_PASSWORD"_s, serverPassword());
    script.setProcessEnvironment(env);
    script.start(u"bash"_s, {sourceDir() + u"/scripts/start-firebird-server"_s});
    return script.waitForFinished(60000) && script.exitStatus() == QProcess::NormalExit
           && script.exitCode() == 0;
}

QString TestDatabase::target() const
{
    return m_access == Access::Server ? server() + u':' + m_path : m_path;
}

namespace {
// The db/ scripts log in to a server with ISC_USER / ISC_PASSWORD.
QProcessEnvironment scriptEnvironment()
{
    // Starts from the system's environment so that PATH and the like still reach the script.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ISC_USER"_s, u"SYSDBA"_s);
    env.insert(u"ISC_PASSWORD"_s, TestDatabase::serverPassword());
    return env;
}
} // namespace

bool TestDatabase::upgrade(QString *output) const
{
    return runScript(u"upgrade-database"_s, output);
}

bool TestDatabase::runScript(const QString &name, QString *output) const
{
    return scriptExitCode(name, output) == 0;
}

int TestDatabase::scriptExitCode(const QString &name, QString *output) const
{
    QProcess script;
    script.setProcessEnvironment(scriptEnvironment());
    // Error output is merged into standard output, so the caller gets both in the order they
    // arrived.
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(u"bash"_s, {sourceDir() + u"/db/"_s + name, target()});
    const bool finished = script.waitForFinished(120000);
    if (output)
        *output = QString::fromLocal8Bit(script.readAll());
    // A crash, a failed start and the 120 second limit all end as -1, which runScript() counts as
    // failure. A script still running then is killed when the QProcess is destroyed.
    return finished && script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
}

QString TestDatabase::create(const QString &target, bool demoPlaces, const QString &beforeStep)
{
    QProcess isql;
    isql.setProcessEnvironment(scriptEnvironment());
    QStringList args{sourceDir() + u"/db/create-database"_s};
    if (demoPlaces)
        args.append(u"--demo"_s);
    // The options go before the target, which is the last argument.
    if (!beforeStep.isEmpty())
        args.append({u"--before-step"_s, beforeStep});
    args.append(target);
    isql.start(u"bash"_s, args);
    // The three texts are put in by one arg() call, so a percent sign in the script's output is
    // not taken for a placeholder.
    if (!isql.waitForFinished(60000) || isql.exitStatus() != QProcess::NormalExit
        || isql.exitCode() != 0)
        return u"create-database %1 failed: %2 %3"_s.arg(
            target, QString::fromLocal8Bit(isql.readAllStandardError()),
            QString::fromLocal8Bit(isql.readAllStandardOutput()));
    return QString();
}

void TestDatabase::configure(FDConnection *connection) const
{
    connection->clearParams();
    connection->setParam(u"DriverID"_s, u"FB"_s);
    connection->setParam(u"Server"_s, server());
    // The bare path, not target(): the host is already given by the Server setting.
    connection->setParam(u"Database"_s, m_path);
    connection->setParam(u"User_name"_s, u"SYSDBA"_s);
    connection->setParam(u"Password"_s, serverPassword());
}

QList<QStringList> TestDatabase::rows(FDConnection *connection, const QStringList &sql)
{
    FDQuery q(connection, sql);
    q.open();
    QList<QStringList> rows;
    for (int r = 0; r < q.recordCount(); ++r) {
        QStringList row;
        for (const QString &f : q.fieldNames()) {
            const QVariant v = q.value(r, f);
            // Nulls are sorted out first, so a null photo reads as "<null>" and not as the hash of
            // no bytes, and a null text stays distinct from an empty one.
            if (v.isNull())
                row.append(QStringLiteral("<null>"));
            else if (v.metaType().id() == QMetaType::QByteArray)
                row.append(QString::fromLatin1(QCryptographicHash::hash(v.toByteArray(), QCryptographicHash::Sha1).toHex()));
            else
                row.append(v.toString());
        }
        rows.append(row);
    }
    return rows;
}

void TestDatabase::addAccessRows()
{
    // The column holds an int, so a test must fetch it as int and cast it back to Access.
    QTest::addColumn<int>("access");
    QTest::newRow("embedded") << int(Access::Embedded);
    QTest::newRow("server 127.0.0.1") << int(Access::Server);
}
