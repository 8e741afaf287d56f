// db/compact-database, with the embedded engine and through the server on
// 127.0.0.1: after an anonymisation and the compaction the database file's
// bytes hold neither the old name nor the old document, the rows are all
// there, and the compaction is refused while a program is connected (as the
// web service stays connected), saying to stop quelmora-web first.
#include "../support/DataFixture.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/Privacy.h"
#include "data/Windows1252.h"

#include <QFile>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Values that occur nowhere else in a database made from db/.
const QString name = u"XILOQUÉRCIO VANDUIRBES"_s;
const QString document = u"73915046281"_s;

qsizetype occurrences(const QByteArray &bytes, const QByteArray &value)
{
    qsizetype n = 0;
    for (qsizetype at = bytes.indexOf(value); at >= 0; at = bytes.indexOf(value, at + 1))
        ++n;
    return n;
}

} // namespace

class TestCompact : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataFixture> m_data;

    // The program connected: the fixture's own connection.
    FDConnection &conn() { return m_data->connection(); }

    QList<QStringList> select(const QString &sql)
    {
        return TestDatabase::rows(&conn(), {sql});
    }

    void run(const QString &sql) { m_data->execute(sql); }

    int compact(QString *output)
    {
        return m_data->database().scriptExitCode(u"compact-database"_s, output);
    }

    QByteArray fileBytes()
    {
        QFile f(m_data->database().path());
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray();
        return f.readAll();
    }

private slots:
    void initTestCase_data()
    {
        TestDatabase::addAccessRows();
    }

    void init()
    {
        m_data = std::make_unique<DataFixture>(DataFixture::accessOfRow());
        QVERIFY2(m_data->isValid(), qPrintable(m_data->error()));
    }

    void cleanup()
    {
        m_data.reset();
    }

    void afterAnonymisationAndCompactionTheFileHoldsNoOldValue()
    {
        run(u"INSERT INTO VISITANTES (CPF, NOME, EMPRESA, ID_LOCAL_VISITADO) VALUES ('%1', '%2', 'ACME', 1)"_s
                .arg(document, name));
        for (int day = 1; day <= 3; ++day)
            run(u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, CRACHA, SITUACAO_CRACHA) "_s
                u"VALUES ('%1', 1, '2026-02-0%2', %2, 'FECHADO')"_s.arg(document).arg(day));
        const Privacy::Anonymised done = Privacy::anonymise(conn(), document, u"PORTARIA"_s);
        QCOMPARE(done.visits, 3);
        // A read of every row, as a report would do, before the programs close.
        QCOMPARE(select(u"SELECT COUNT(*) FROM VISITANTES WHERE NOME = 'ANONIMIZADO'"_s),
                 QList<QStringList>{{u"1"_s}});
        conn().close();

        QByteArray stored;
        QVERIFY(Windows1252::encode(name, &stored));
        const QByteArray before = fileBytes();
        QVERIFY(!before.isEmpty());
        // What the file still holds after the anonymisation alone.
        qInfo("before compaction: %lld bytes, old name %lld time(s), old document %lld time(s)",
              qlonglong(before.size()), qlonglong(occurrences(before, stored)),
              qlonglong(occurrences(before, document.toLatin1())));

        QString output;
        QCOMPARE(compact(&output), 0);
        const QByteArray after = fileBytes();
        QVERIFY(!after.isEmpty());
        QCOMPARE(occurrences(after, stored), 0);
        QCOMPARE(occurrences(after, name.toUtf8()), 0);
        QCOMPARE(occurrences(after, document.toLatin1()), 0);
        QVERIFY2(!QFile::exists(m_data->database().folder() + u"/.QUELMORAS.FDB.old"_s), qPrintable(output));
        QVERIFY2(!QFile::exists(m_data->database().folder() + u"/.QUELMORAS.FDB.compacting"_s), qPrintable(output));

        // The same rows, and programs connect as before.
        QCOMPARE(select(u"SELECT V.CPF, V.NOME, COUNT(*) FROM VISITANTES V JOIN VISITAS S ON S.CPF = V.CPF "_s
                        u"GROUP BY V.CPF, V.NOME"_s),
                 (QList<QStringList>{{done.pseudonym, u"ANONIMIZADO"_s, u"3"_s}}));
        QCOMPARE(select(u"SELECT COUNT(*) FROM LOCALIDADES"_s).first().first().toInt() > 0, true);
        QCOMPARE(select(u"SELECT OPERACAO, PSEUDONIMO FROM AUDITORIA_PRIVACIDADE"_s),
                 (QList<QStringList>{{u"ANONIMIZACAO"_s, done.pseudonym}}));
    }

    void compactionIsRefusedWhileAProgramIsConnected()
    {
        run(u"INSERT INTO VISITANTES (CPF, NOME, ID_LOCAL_VISITADO) VALUES ('1', 'UM', 1)"_s);
        QVERIFY(conn().isOpen());
        const QByteArray before = fileBytes();
        QString output;
        QCOMPARE(compact(&output), 1);
        // The refusal names who usually holds the database and how to let it
        // go: the web service keeps its connections open while it runs.
        for (const QString &said : {u"close every program connected to it"_s, u"service quelmora-web"_s,
                                    u"'systemctl stop quelmora-web'"_s, u"'systemctl start quelmora-web'"_s})
            QVERIFY2(output.contains(said), qPrintable(u"missing \"%1\" in:\n%2"_s.arg(said, output)));
        // Nothing changed, and the connected program goes on working.
        QCOMPARE(fileBytes().size(), before.size());
        run(u"INSERT INTO VISITANTES (CPF, NOME, ID_LOCAL_VISITADO) VALUES ('2', 'DOIS', 1)"_s);
        QCOMPARE(select(u"SELECT COUNT(*) FROM VISITANTES"_s), QList<QStringList>{{u"2"_s}});
        QVERIFY(!QFile::exists(m_data->database().folder() + u"/.QUELMORAS.FDB.compacting"_s));

        conn().close();
        QCOMPARE(compact(&output), 0);
        QCOMPARE(select(u"SELECT COUNT(*) FROM VISITANTES"_s), QList<QStringList>{{u"2"_s}});
    }
};

QTEST_MAIN(TestCompact)
#include "tst_compact.moc"
