// db/upgrade-database on a database an older release made, with the
// embedded engine and through the server on 127.0.0.1: it adds what the
// database lacks and nothing else, keeps every row, changes nothing when
// run again, and the procedure calls desks have always made still work;
// the visit of a restricted document is refused by the database itself;
// the name index is built for the visitors already stored, with its
// progress shown, and used by the search only once it is complete; the
// past days of the visits already stored are counted for the statistics,
// and db/count-statistics counts those an import of past visits touched.
// A second run also keeps the privacy audit and the pseudonym numbering.
// Every step is recorded in PASSOS_APLICADOS with its file's SHA-256, the
// programs learn the steps from it as they would from the objects, and a
// database whose recorded step differs from the step's file here is
// refused unchanged. db/current-schema.sql is the schema of a new database.
#include "../support/DataFixture.h"

#include "data/AccessRestriction.h"
#include "data/DatabaseError.h"
#include "data/DatabaseFeatures.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/NameSearch.h"
#include "data/StoredProc.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using Dir = StoredProc::Direction;

namespace {
// The first step of the restricted documents: a database made before it
// is one an older release made.
const QString restrictionsStep = u"0001"_s;

// How many steps db/upgrades holds: an older release's database lacks all.
int stepCount()
{
    return int(QDir(TestDatabase::sourceDir() + u"/db/upgrades"_s)
                   .entryList({u"[0-9][0-9][0-9][0-9]-*.sql"_s}, QDir::Files)
                   .size());
}

// The steps up to and including the one numbered `last`.
int stepsThrough(int last)
{
    const QStringList steps =
        QDir(TestDatabase::sourceDir() + u"/db/upgrades"_s).entryList({u"[0-9][0-9][0-9][0-9]-*.sql"_s}, QDir::Files);
    return int(std::count_if(steps.cbegin(), steps.cend(), [&](const QString &f) { return f.left(4).toInt() <= last; }));
}

// Each step of db/upgrades as PASSOS_APLICADOS records it: number, file
// name and the file's SHA-256.
QList<QStringList> shippedSteps()
{
    QList<QStringList> steps;
    const QDir upgrades(TestDatabase::sourceDir() + u"/db/upgrades"_s);
    for (const QString &name : upgrades.entryList({u"[0-9][0-9][0-9][0-9]-*.sql"_s}, QDir::Files, QDir::Name)) {
        QFile file(upgrades.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return {{u"unreadable"_s, name}};
        steps.append({QString::number(name.left(4).toInt()), name,
                      QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex())});
    }
    return steps;
}

// What a database's features answer: each feature, and has() of each name.
QStringList answers(const DatabaseFeatures &features, const QStringList &names)
{
    QStringList said{u"restrictions %1"_s.arg(features.restrictions()),
                     u"privacy %1"_s.arg(features.privacy()),
                     u"nameIndex %1"_s.arg(features.nameIndex()),
                     u"invitations %1"_s.arg(features.invitations()),
                     u"invitationRetention %1"_s.arg(features.invitationRetention()),
                     u"hostAccounts %1"_s.arg(features.hostAccounts()),
                     u"nightInvitations %1"_s.arg(features.nightInvitations()),
                     u"countedStatistics %1"_s.arg(features.countedStatistics()),
                     u"periodGroups %1"_s.arg(features.periodGroups()),
                     u"parcels %1"_s.arg(features.parcels()),
                     u"parcelMail %1"_s.arg(features.parcelMail())};
    for (const QString &name : names)
        said.append(u"has %1 %2"_s.arg(name).arg(features.has(name)));
    return said;
}

// The first line where two texts differ, for a failure message.
QString firstDifference(const QString &expected, const QString &actual)
{
    const QStringList a = expected.split(u'\n');
    const QStringList b = actual.split(u'\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            return u"line %1: \"%2\" in the file, \"%3\" in a new database"_s.arg(i + 1).arg(a.value(i), b.value(i));
    return QString();
}
} // namespace

class TestUpgrade : public QObject
{
    Q_OBJECT

    // The database an older release made, upgraded by the tests, and the
    // connection of a desk on it.
    std::unique_ptr<DataFixture> m_data;

    FDConnection &connection() { return m_data->connection(); }

    // Another database beside it, of this release or made before the
    // given step, to compare with or to upgrade on its own; only the
    // scripts and connections of the test's own open it.
    std::unique_ptr<TestDatabase> database(const QString &beforeStep = QString())
    {
        auto db = std::make_unique<TestDatabase>(DataFixture::accessOfRow(), true, beforeStep);
        if (!db->isValid())
            qWarning("%s", qPrintable(db->error()));
        return db;
    }

    // The calls a desk makes to register a visit, with the parameters it
    // has always passed.
    void registerVisit(const QString &cpf, int cracha)
    {
        StoredProc visitor(&connection(), u"VISITANTES_INS_UPD"_s,
                           {{u"CPF"_s}, {u"NOME"_s}, {u"EMPRESA"_s}, {u"TELEFONE"_s}, {u"RG"_s},
                            {u"ID_LOCAL_VISITADO"_s}, {u"VISITADO"_s}, {u"FOTO"_s}, {u"OBS"_s}, {u"TIPO"_s},
                            {u"VECTO_INTEGRACAO"_s}});
        visitor.setParam(u"CPF"_s, cpf);
        visitor.setParam(u"NOME"_s, QString(u"VISITANTE "_s + cpf));
        visitor.setParam(u"EMPRESA"_s, u"CONSTRUÇÃO"_s);
        visitor.setParam(u"ID_LOCAL_VISITADO"_s, 2);
        visitor.setParam(u"FOTO"_s, QByteArray(3000, char(cracha)));
        visitor.setParam(u"TIPO"_s, 1);
        visitor.setParam(u"VECTO_INTEGRACAO"_s, QDate(2027, 5, 1));
        visitor.execProc();

        StoredProc clock(&connection(), u"DATA_HORA_SERVER"_s,
                         {{u"DATA"_s, Dir::Output}, {u"HORA"_s, Dir::Output}});
        clock.execProc();

        StoredProc visit(&connection(), u"VISITAS_INS_UPD"_s,
                         {{u"CPF"_s}, {u"ID_LOCAL_VISITADO"_s}, {u"VISITADO"_s}, {u"DATA_VISITA"_s},
                          {u"HORA_VISITA"_s}, {u"CRACHA"_s}, {u"SITUACAO_CRACHA"_s}, {u"PORTARIA"_s},
                          {u"LIBERADO_POR"_s}});
        visit.setParam(u"CPF"_s, cpf);
        visit.setParam(u"ID_LOCAL_VISITADO"_s, 2);
        visit.setParam(u"VISITADO"_s, u"SR. SOUZA"_s);
        visit.setParam(u"DATA_VISITA"_s, clock.param(u"DATA"_s).toDate());
        visit.setParam(u"HORA_VISITA"_s, clock.param(u"HORA"_s).toTime());
        visit.setParam(u"CRACHA"_s, cracha);
        visit.setParam(u"SITUACAO_CRACHA"_s, u"ABERTO"_s);
        visit.setParam(u"PORTARIA"_s, u"PORTARIA NORTE"_s);
        visit.setParam(u"LIBERADO_POR"_s, u"SÍNDICO"_s);
        visit.execProc();
    }

    QList<QStringList> select(const QString &sql)
    {
        return TestDatabase::rows(&connection(), {sql});
    }

    // The name index as stored, and as the names stored say it must be:
    // each distinct trigram of each name once, with its document.
    QList<QStringList> nameIndex()
    {
        QList<QStringList> stored = select(u"SELECT TRIGRAMA, CPF FROM NOME_TRIGRAMAS"_s);
        std::sort(stored.begin(), stored.end());
        return stored;
    }
    QList<QStringList> nameIndexFromNames()
    {
        QList<QStringList> expected;
        for (const QStringList &row : select(u"SELECT CPF, NOME FROM VISITANTES"_s))
            for (const QString &piece : NameSearch::trigrams(row.at(1)))
                expected.append({piece, row.at(0)});
        std::sort(expected.begin(), expected.end());
        return expected;
    }

    // Every row of the tables a desk writes, every column the first release
    // gave them (a column a step added since is an upgrade's to leave empty:
    // see visitsKeepNoNumber).
    QList<QStringList> everyRow()
    {
        QList<QStringList> rows;
        for (const QString &sql :
             {u"SELECT * FROM VISITANTES ORDER BY CPF"_s,
              u"SELECT CPF, ID_LOCAL_VISITADO, VISITADO, DATA_VISITA, HORA_VISITA, CRACHA, SITUACAO_CRACHA, HORA_SAIDA, "
              u"PORTARIA, LIBERADO_POR, OBS FROM VISITAS ORDER BY CPF, DATA_VISITA, HORA_VISITA, CRACHA"_s,
              u"SELECT * FROM LOCALIDADES ORDER BY ID"_s})
            rows += select(sql);
        return rows;
    }
    // The visits an upgrade found keep no number (only visits stored after
    // it take one).
    QString visitsKeepNoNumber() { return select(u"SELECT COUNT(*) FROM VISITAS WHERE ID IS NOT NULL"_s).value(0).value(0); }

    // The database's metadata as isql extracts it, without the line that
    // names the file.
    static QString metadata(const TestDatabase &db)
    {
        QProcess isql;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"ISC_USER"_s, u"SYSDBA"_s);
        env.insert(u"ISC_PASSWORD"_s, TestDatabase::serverPassword());
        isql.setProcessEnvironment(env);
        isql.start(u"isql-fb"_s, {u"-x"_s, db.target()});
        if (!isql.waitForFinished(60000) || isql.exitCode() != 0)
            return u"isql -x failed: "_s + QString::fromLocal8Bit(isql.readAllStandardError());
        QStringList lines = QString::fromUtf8(isql.readAllStandardOutput()).split(u'\n');
        lines.removeIf([](const QString &line) { return line.contains(u"CREATE DATABASE"_s); });
        return lines.join(u'\n');
    }

    // Runs SQL through isql on the database, as an administrator would.
    static bool isql(const TestDatabase &db, const QString &sql, QString *output = nullptr)
    {
        QProcess isql;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"ISC_USER"_s, u"SYSDBA"_s);
        env.insert(u"ISC_PASSWORD"_s, TestDatabase::serverPassword());
        isql.setProcessEnvironment(env);
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start(u"isql-fb"_s, {u"-q"_s, u"-b"_s, db.target()});
        isql.write(u"SET NAMES UTF8;\n"_s.toUtf8() + sql.toUtf8() + "\nCOMMIT;\n");
        isql.closeWriteChannel();
        const bool finished = isql.waitForFinished(60000);
        if (output)
            *output = QString::fromUtf8(isql.readAll());
        return finished && isql.exitStatus() == QProcess::NormalExit && isql.exitCode() == 0;
    }

    // The names DatabaseFeatures reads from the system tables.
    static QStringList objectNames(FDConnection *conn)
    {
        QStringList names;
        const QStringList sql{
            u"SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s,
            u"UNION ALL SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s,
            u"UNION ALL SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s,
            u"UNION ALL SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s,
            u"UNION ALL SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s,
            u"UNION ALL SELECT TRIM(RDB$EXCEPTION_NAME) FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"_s,
            u"UNION ALL SELECT TRIM(RDB$RELATION_NAME) || '.' || TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS"_s,
            u"WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"_s};
        for (const QStringList &row : TestDatabase::rows(conn, sql))
            names.append(row.value(0));
        return names;
    }

    // The steps a database records, as shippedSteps() gives them.
    QList<QStringList> recordedSteps(FDConnection *conn)
    {
        return TestDatabase::rows(conn, {u"SELECT PASSO, ARQUIVO, SHA256 FROM PASSOS_APLICADOS ORDER BY PASSO"_s});
    }

    bool upgrade(QString *output)
    {
        connection().close();   // the embedded engine opens a file in one process only
        return m_data->database().upgrade(output);
    }

private slots:
    void initTestCase_data()
    {
        TestDatabase::addAccessRows();
    }

    void init()
    {
        m_data = std::make_unique<DataFixture>(DataFixture::accessOfRow(), restrictionsStep);
        QVERIFY2(m_data->isValid(), qPrintable(m_data->error()));
    }

    void cleanup()
    {
        m_data.reset();
    }

    void upgradeAddsWhatIsMissingKeepsEveryRowAndRunsAgainUnchanged()
    {
        QCOMPARE(select(u"SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'RESTRICOES'"_s),
                 QList<QStringList>{{u"0"_s}});
        registerVisit(u"111"_s, 3);
        registerVisit(u"222"_s, 0);
        registerVisit(u"111"_s, 4);
        FDQuery past(&connection(), {u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, HORA_VISITA, CRACHA, "_s
                                    u"HORA_SAIDA, PORTARIA) VALUES ('222', 1, CURRENT_DATE - 10, '09:00:00', 7, "_s
                                    u"'09:20:00', 'PORTARIA SUL')"_s});
        past.execute();
        const QString tenDaysAgo = select(u"SELECT CURRENT_DATE - 10 FROM RDB$DATABASE"_s).value(0).value(0);
        const QList<QStringList> before = everyRow();
        QCOMPARE(before.size(), 2 + 4 + 5);

        QString output;
        QVERIFY2(upgrade(&output), qPrintable(output));
        QCOMPARE(output.count(u": applied"_s), stepCount());
        QCOMPARE(everyRow(), before);
        QCOMPARE(visitsKeepNoNumber(), u"0"_s);
        // The visitors already stored are in the name index, the progress
        // shown as it was built.
        QVERIFY2(output.contains(u"0013-nome-trigramas-completo.sql: 2 of 2 rows done"_s), qPrintable(output));
        const QList<QStringList> index = nameIndex();
        QVERIFY(!index.isEmpty());
        QCOMPARE(index, nameIndexFromNames());
        // The days from the first visit to two days ago are counted ahead
        // for the statistics; today's visits are not.
        QVERIFY2(output.contains(u"0041-estatisticas-contadas.sql: 9 of 9 rows done"_s), qPrintable(output));
        const QString counted = u"SELECT D.DIA, D.NOVOS, G.HORA, G.ID_LOCAL, G.PORTARIA, G.VISITAS, G.F1, "_s
                                u"G.SEGUNDOS FROM ESTATISTICAS_DIAS D JOIN ESTATISTICAS_GRUPOS G ON G.DIA = D.DIA"_s;
        QCOMPARE(select(counted), (QList<QStringList>{{tenDaysAgo, u"1"_s, u"9"_s, u"1"_s, u"PORTARIA SUL"_s,
                                                       u"1"_s, u"1"_s, u"1200"_s}}));

        // The upgraded database is the one a new installation gets.
        auto fresh = database();
        QVERIFY(fresh->isValid());
        connection().close();
        const QString upgraded = metadata(m_data->database());
        QVERIFY2(upgraded.contains(u"CREATE TABLE RESTRICOES"_s), qPrintable(upgraded));
        QCOMPARE(upgraded, metadata(*fresh));

        // Each step is recorded as applied now, from the file here; the
        // programs learn from the record what a new database's record says.
        QCOMPARE(recordedSteps(&connection()), shippedSteps());
        QCOMPARE(select(u"SELECT COUNT(*) FROM PASSOS_APLICADOS WHERE APLICADO_EM IS NULL"_s),
                 QList<QStringList>{{u"0"_s}});
        const QList<QStringList> recorded = select(u"SELECT * FROM PASSOS_APLICADOS ORDER BY PASSO"_s);
        QVERIFY(connection().features().fromRecordedSteps());
        FDConnection freshConn;
        fresh->configure(&freshConn);
        const QStringList names = objectNames(&freshConn);
        QCOMPARE(recordedSteps(&freshConn), shippedSteps());
        QVERIFY(freshConn.features().fromRecordedSteps());
        QCOMPARE(answers(connection().features(), names), answers(freshConn.features(), names));
        freshConn.close();
        connection().close();

        // What the privacy work writes survives a second run, and the
        // numbering of pseudonyms and audit rows goes on where it stood.
        FDQuery audit(&connection(), {u"INSERT INTO AUDITORIA_PRIVACIDADE (ESTACAO, OPERACAO, PSEUDONIMO, QUANTIDADE) "_s
                                     u"VALUES ('PORTARIA NORTE', 'ANONIMIZACAO', 'ANON-' || "_s
                                     u"NEXT VALUE FOR GEN_PSEUDONIMO, 2)"_s});
        audit.execute();
        audit.execute();
        const QString privacy = u"SELECT ID, DATA_HORA, ESTACAO, OPERACAO, PSEUDONIMO, QUANTIDADE, "_s
                                u"GEN_ID(GEN_PSEUDONIMO, 0), GEN_ID(GEN_AUDITORIA_PRIVACIDADE, 0) "_s
                                u"FROM AUDITORIA_PRIVACIDADE ORDER BY ID"_s;
        const QList<QStringList> audited = select(privacy);
        QCOMPARE(audited.size(), 2);
        QCOMPARE(audited.at(1).mid(2), (QStringList{u"PORTARIA NORTE"_s, u"ANONIMIZACAO"_s, u"ANON-2"_s,
                                                    u"2"_s, u"2"_s, u"2"_s}));

        QVERIFY2(upgrade(&output), qPrintable(output));
        QCOMPARE(output.count(u": present"_s), stepCount());
        QCOMPARE(output.count(u": applied"_s), 0);
        QVERIFY2(!output.contains(u"rows done"_s), qPrintable(output));
        QCOMPARE(metadata(m_data->database()), upgraded);
        QCOMPARE(everyRow(), before);
        QCOMPARE(select(privacy), audited);
        QCOMPARE(nameIndex(), index);
        QCOMPARE(select(counted).size(), 1);
        QCOMPARE(select(u"SELECT * FROM PASSOS_APLICADOS ORDER BY PASSO"_s), recorded);
    }

    // A database knows its steps from PASSOS_APLICADOS where it has it, and
    // answers as a database made before the first step it does not record
    // answers from its objects, every name included: the name index
    // without its procedure, invitations without their trigger or without
    // the nights, and so on.
    void featuresFromTheRecordedStepsAnswerAsFromTheObjects_data()
    {
        QTest::addColumn<QString>("beforeStep");
        QTest::newRow("none of the steps") << u"0001"_s;
        QTest::newRow("restrictions without their exception") << u"0002"_s;
        QTest::newRow("privacy without its key") << u"0007"_s;
        QTest::newRow("name index without its procedure") << u"0011"_s;
        QTest::newRow("invitations without their trigger") << u"0030"_s;
        QTest::newRow("retention without the accounts") << u"0032"_s;
        QTest::newRow("statistics without their trigger") << u"0040"_s;
        QTest::newRow("invitations without the nights") << u"0045"_s;
        QTest::newRow("every step before the record") << u"0047"_s;
    }

    void featuresFromTheRecordedStepsAnswerAsFromTheObjects()
    {
        QFETCH(QString, beforeStep);
        auto fresh = database();
        QVERIFY(fresh->isValid());
        FDConnection conn;
        fresh->configure(&conn);
        const QStringList names = objectNames(&conn);
        QVERIFY(conn.features().fromRecordedSteps());
        for (const QString &name : names)
            QVERIFY2(conn.features().has(name), qPrintable(name + u": no step adds it"_s));

        // The objects stay; only the record says the steps are missing.
        FDQuery(&conn, {u"DELETE FROM PASSOS_APLICADOS WHERE PASSO >= %1"_s.arg(beforeStep.toInt())}).execute();
        conn.close();
        QVERIFY(conn.features().fromRecordedSteps());
        const QStringList fromSteps = answers(conn.features(), names);
        conn.close();

        auto older = database(beforeStep);
        QVERIFY(older->isValid());
        FDConnection olderConn;
        older->configure(&olderConn);
        QVERIFY(!olderConn.features().fromRecordedSteps());
        QCOMPARE(fromSteps, answers(olderConn.features(), names));
        olderConn.close();
    }

    // The days an upgrade of an older release counted are marked by a
    // comment on ESTATISTICAS_DIAS: they are recorded as found, not counted
    // again, and the comment goes, so the database ends as a new one.
    void daysAnEarlierUpgradeCountedAreRecordedNotCountedAgain_data()
    {
        QTest::addColumn<bool>("counted");
        QTest::newRow("counted by an earlier upgrade") << true;
        QTest::newRow("never counted") << false;
    }

    void daysAnEarlierUpgradeCountedAreRecordedNotCountedAgain()
    {
        QFETCH(bool, counted);
        auto db = database(u"0042"_s);
        QVERIFY(db->isValid());
        QString output;
        QVERIFY2(isql(*db, u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, HORA_VISITA, CRACHA, "
                           u"HORA_SAIDA, PORTARIA) VALUES ('222', 1, CURRENT_DATE - 10, '09:00:00', 7, "
                           u"'09:20:00', 'PORTARIA SUL');"_s,
                      &output),
                 qPrintable(output));
        if (counted)
            QVERIFY2(isql(*db, u"COMMENT ON TABLE ESTATISTICAS_DIAS IS "
                               u"'Contados: os dias de visitas até a atualização.';"_s,
                          &output),
                     qPrintable(output));
        QVERIFY2(db->upgrade(&output), qPrintable(output));
        QCOMPARE(output.contains(u"0041-estatisticas-contadas.sql: present"_s), counted);
        QCOMPARE(output.contains(u"0041-estatisticas-contadas.sql: 9 of 9 rows done"_s), !counted);
        // Every step up to the one that creates the table, in one go; those
        // after it each as it is applied.
        QVERIFY2(output.contains(u"PASSOS_APLICADOS: %1 steps recorded"_s.arg(stepsThrough(47))), qPrintable(output));

        FDConnection conn;
        db->configure(&conn);
        // Before this step, the earlier upgrade's steps are found, the others applied now.
        QCOMPARE(TestDatabase::rows(&conn, {u"SELECT PASSO, TRIM(IIF(APLICADO_EM IS NULL, 'found', 'applied')) "
                                            u"FROM PASSOS_APLICADOS WHERE PASSO BETWEEN 40 AND 42 ORDER BY PASSO"_s}),
                 (QList<QStringList>{{u"40"_s, u"found"_s},
                                     {u"41"_s, counted ? u"found"_s : u"applied"_s},
                                     {u"42"_s, u"applied"_s}}));
        QCOMPARE(recordedSteps(&conn), shippedSteps());
        QCOMPARE(TestDatabase::rows(&conn, {u"SELECT COUNT(*) FROM ESTATISTICAS_DIAS"_s}),
                 QList<QStringList>{{counted ? u"0"_s : u"1"_s}});
        conn.close();
        auto fresh = database();
        QVERIFY(fresh->isValid());
        QCOMPARE(metadata(*db), metadata(*fresh));
    }

    // A database whose record names a step file other than the one here
    // (changed since it was applied, or one these scripts lack) is refused
    // before anything is written; once the record matches, the upgrade
    // goes on.
    void aRecordedStepThatDiffersFromItsFileIsRefused_data()
    {
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<QString>("undo");
        QTest::addColumn<QString>("named");
        QString sha;
        for (const QStringList &step : shippedSteps())
            if (step.value(0) == u"12"_s)
                sha = step.value(2);
        QVERIFY(!sha.isEmpty());
        QString changed = sha;
        changed[0] = changed[0] == u'0' ? u'1' : u'0';
        QTest::newRow("a step's file changed")
            << u"UPDATE PASSOS_APLICADOS SET SHA256 = '%1' WHERE PASSO = 12;"_s.arg(changed)
            << u"UPDATE PASSOS_APLICADOS SET SHA256 = '%1' WHERE PASSO = 12;"_s.arg(sha)
            << u"step 0012 (0012-visitantes-nome-trigramas.sql) was applied from a file whose SHA-256 is %1"_s.arg(
                   changed);
        QTest::newRow("a step these scripts lack")
            << u"INSERT INTO PASSOS_APLICADOS (PASSO, ARQUIVO, SHA256) VALUES (9999, '9999-passo-novo.sql', '%1');"_s
                   .arg(QString(64, u'a'))
            << u"DELETE FROM PASSOS_APLICADOS WHERE PASSO = 9999;"_s
            << u"records step 9999 (9999-passo-novo.sql)"_s;
    }

    void aRecordedStepThatDiffersFromItsFileIsRefused()
    {
        QFETCH(QString, tamper);
        QFETCH(QString, undo);
        QFETCH(QString, named);
        auto db = database();
        QVERIFY(db->isValid());
        // The last step's row missing: an upgrade let through would write it.
        QString output;
        QVERIFY2(isql(*db, u"DELETE FROM PASSOS_APLICADOS WHERE PASSO = 46;"_s + tamper, &output), qPrintable(output));
        FDConnection conn;
        db->configure(&conn);
        const QString everyStep = u"SELECT * FROM PASSOS_APLICADOS ORDER BY PASSO"_s;
        const QList<QStringList> before = TestDatabase::rows(&conn, {everyStep});
        conn.close();
        const QString schema = metadata(*db);

        QVERIFY(!db->upgrade(&output));
        QVERIFY2(output.contains(named), qPrintable(output));
        QVERIFY2(output.contains(u"checksum mismatch"_s) && output.contains(u"Nothing was changed."_s),
                 qPrintable(output));
        QVERIFY2(!output.contains(u": present"_s) && !output.contains(u": applied"_s), qPrintable(output));
        QCOMPARE(TestDatabase::rows(&conn, {everyStep}), before);
        conn.close();
        QCOMPARE(metadata(*db), schema);

        QVERIFY2(isql(*db, undo, &output), qPrintable(output));
        QVERIFY2(db->upgrade(&output), qPrintable(output));
        QCOMPARE(output.count(u": present"_s), stepCount());
        QCOMPARE(recordedSteps(&conn), shippedSteps());
        QCOMPARE(TestDatabase::rows(&conn, {u"SELECT APLICADO_EM FROM PASSOS_APLICADOS WHERE PASSO = 46"_s}),
                 QList<QStringList>{{u"<null>"_s}});
        conn.close();
    }

    // db/current-schema.sql, checked in, is the schema a new database has:
    // a change of a step shows there.
    void theCurrentSchemaFileIsANewDatabases()
    {
        auto fresh = database();
        QVERIFY(fresh->isValid());
        QFile file(TestDatabase::sourceDir() + u"/db/current-schema.sql"_s);
        QVERIFY2(file.open(QIODevice::ReadOnly), "db/current-schema.sql is missing: run db/write-current-schema");
        const QString checkedIn = QString::fromUtf8(file.readAll());
        const QString made = metadata(*fresh);
        QVERIFY2(checkedIn == made,
                 qPrintable(u"db/current-schema.sql differs from the schema db/create-database makes (%1): run "
                            u"db/write-current-schema and commit db/current-schema.sql with the step"_s.arg(
                                firstDifference(checkedIn, made))));
    }

    // An import of past visits (a site's history) says so in its
    // transaction, so that its visits look up no visitor's next visit;
    // db/count-statistics then counts what it left to count, also the days
    // counted before it whose first visits it changed.
    void anImportOfPastVisitsIsCountedAfterwards()
    {
        auto db = database();
        QVERIFY(db->isValid());
        FDConnection conn;
        db->configure(&conn);
        const QDate today = QDate::fromString(
            TestDatabase::rows(&conn, {u"SELECT CURRENT_DATE FROM RDB$DATABASE"_s}).value(0).value(0), Qt::ISODate);
        QVERIFY(today.isValid());
        const auto visit = [&](const QString &cpf, int daysAgo) {
            return u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, HORA_VISITA, CRACHA, HORA_SAIDA, "_s
                   u"PORTARIA) VALUES ('%1', 1, '%2', '09:00:00', 7, '09:20:00', 'PORTARIA SUL')"_s.arg(
                       cpf, today.addDays(-daysAgo).toString(Qt::ISODate));
        };
        FDQuery(&conn, {visit(u"N"_s, 5)}).execute();
        FDQuery(&conn, {visit(u"M"_s, 10)}).execute();
        conn.close();
        QString output;
        QVERIFY2(db->runScript(u"count-statistics"_s, &output), qPrintable(output));
        const QString novos = u"SELECT DIA, NOVOS FROM ESTATISTICAS_DIAS ORDER BY DIA"_s;
        const auto day = [&](int daysAgo) { return today.addDays(-daysAgo).toString(Qt::ISODate); };
        QCOMPARE(TestDatabase::rows(&conn, {novos}), (QList<QStringList>{{day(10), u"1"_s}, {day(5), u"1"_s}}));

        // N came once long before; P twice, the second time after N's
        // counted day.
        conn.runInTransaction([&](QSqlQuery &q) {
            QStringList sql{u"SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'CARGA_HISTORICO', 'SIM') FROM RDB$DATABASE"_s,
                            visit(u"N"_s, 40), visit(u"P"_s, 20), visit(u"P"_s, 3), visit(u"P"_s, 1)};
            for (const QString &statement : sql)
                if (!q.exec(statement))
                    return q.lastError();
                else if (q.isSelect())
                    q.next();   // the value is set as the row is fetched
            return QSqlError();
        });
        conn.close();
        QVERIFY2(db->runScript(u"count-statistics"_s, &output), qPrintable(output));
        QVERIFY2(output.contains(u"days counted: 39 of 39 rows done"_s), qPrintable(output));
        QCOMPARE(TestDatabase::rows(&conn, {novos}),
                 (QList<QStringList>{{day(40), u"1"_s}, {day(20), u"1"_s}, {day(10), u"1"_s}, {day(5), u"0"_s},
                                     {day(3), u"0"_s}}));
        // Every past day counted as its visits say; yesterday's is left to
        // the readings.
        QCOMPARE(TestDatabase::rows(&conn, {u"SELECT DIA FROM ESTATISTICAS_ALTERADAS WHERE DIA < CURRENT_DATE - 1"_s}),
                 QList<QStringList>());
        const QString groups = u"DIA, HORA, ID_LOCAL, PORTARIA, VISITAS, F0, F1, F2, F3, F4, F5, SEGUNDOS, PERMANENCIAS"_s;
        QCOMPARE(TestDatabase::rows(&conn, {u"SELECT "_s + groups + u" FROM ESTATISTICAS_GRUPOS ORDER BY DIA"_s}),
                 TestDatabase::rows(&conn, {u"SELECT "_s + groups + u" FROM ESTATISTICAS_GRUPOS_PERIODO('%1', "_s
                                            u"CURRENT_DATE - 2) ORDER BY DIA"_s.arg(day(40))}));
        conn.close();
    }

    void desksRegisterAsBeforeAndRestrictedVisitsAreRefused()
    {
        QString output;
        QVERIFY2(upgrade(&output), qPrintable(output));

        registerVisit(u"111"_s, 5);
        QCOMPARE(select(u"SELECT CPF, ID_LOCAL_VISITADO, VISITADO, CRACHA, SITUACAO_CRACHA, PORTARIA, "
                        u"LIBERADO_POR, HORA_SAIDA FROM VISITAS"_s),
                 (QList<QStringList>{{u"111"_s, u"2"_s, u"SR. SOUZA"_s, u"5"_s, u"ABERTO"_s,
                                      u"PORTARIA NORTE"_s, u"SÍNDICO"_s, u"<null>"_s}}));
        // An open badge is still refused as before.
        try {
            registerVisit(u"222"_s, 5);
            QFAIL("a badge already out was handed out again");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(u"E_CRACHA_EM_USO"_s), qPrintable(e.message()));
            QVERIFY(!AccessRestriction::refusalReason(e));
        }

        // The reason comes back whole, separators and accents included.
        const QString reason = u"Ameaçou o porteiro - At procedure 'X' - ordem nº 12/2026"_s;
        FDQuery restrict(&connection(), {u"INSERT INTO RESTRICOES (CPF, MOTIVO, INCLUIDO_POR) "_s
                                        u"VALUES ('333', :MOTIVO, 'PORTARIA SUL')"_s});
        restrict.setParam(u"MOTIVO"_s, reason);
        restrict.execute();
        try {
            registerVisit(u"333"_s, 6);
            QFAIL("the visit of a restricted document was stored");
        } catch (const DatabaseError &e) {
            QCOMPARE(e.sqlCode(), -836);
            QCOMPARE(AccessRestriction::refusalReason(e), std::optional<QString>(reason));
        }
        QCOMPARE(select(u"SELECT COUNT(*) FROM VISITAS WHERE CPF = '333'"_s), QList<QStringList>{{u"0"_s}});
        registerVisit(u"3333"_s, 6);   // only that document
        QCOMPARE(select(u"SELECT COUNT(*) FROM VISITAS"_s), QList<QStringList>{{u"2"_s}});
    }
};

QTEST_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
