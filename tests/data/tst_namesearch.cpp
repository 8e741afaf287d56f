// The search by name through the name index gives the very visitors the
// plain LIKE gives, on a real database: random names (accents, blanks,
// letter case, repeated letters, names shorter than three characters)
// against random patterns (with and without "%" and "_", short and long,
// matching none, some and all), before and after names are changed,
// documents changed and visitors removed, by the desk's procedure and by
// plain statements alike. The index itself holds exactly the trigrams of
// the names stored.
#include "../support/DataFixture.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/NameSearch.h"
#include "data/StoredProc.h"

#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Few letters, so that names repeat letters and share pieces; accented
// capitals, lower case, blanks and the wildcard characters themselves.
const QString alphabet = u"AAAAEEIOOSSMRRNLÃÁÉÇÕÊÍÚ  a%_"_s;

quint32 seed()
{
    const QByteArray given = qgetenv("QUELMORA_NAME_SEED");
    return given.isEmpty() ? 20261214u : given.toUInt();
}

} // namespace

class TestNameSearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataFixture> m_data;
    QRandomGenerator m_random;
    QMap<QString, QString> m_names;   // document -> name, as stored
    int m_nextDocument = 0;

    FDConnection &conn() { return m_data->connection(); }

    QString randomName()
    {
        // One in eight shorter than three characters, empty included.
        const int length = m_random.bounded(8) == 0 ? int(m_random.bounded(3)) : 3 + int(m_random.bounded(18));
        QString name = u""_s;   // empty, not NULL
        for (int i = 0; i < length; ++i)
            name.append(alphabet.at(m_random.bounded(alphabet.size())));
        return name;
    }

    QString newDocument()
    {
        // Documents as stored may hold any text, blanks and quotes too.
        static const QStringList shapes{u"%1"_s, u"X-%1"_s, u"%1 A"_s, u"O'%1"_s};
        return shapes.at(m_random.bounded(shapes.size())).arg(m_nextDocument++);
    }

    void exec(const QString &sql, const QVariantList &values)
    {
        QSqlDatabase db = conn().database();
        QVERIFY(db.transaction());
        {
            QSqlQuery q(db);
            QVERIFY2(q.prepare(sql), qPrintable(q.lastError().text()));
            for (const QVariant &v : values)
                q.addBindValue(v);
            QVERIFY2(q.exec(), qPrintable(sql + u": "_s + q.lastError().text()));
        }
        QVERIFY(db.commit());
    }

    // Through the procedure every desk calls.
    void registerVisitor(const QString &cpf, const QString &nome)
    {
        StoredProc sp(&conn(), u"VISITANTES_INS_UPD"_s,
                      {{u"CPF"_s}, {u"NOME"_s}, {u"EMPRESA"_s}, {u"TELEFONE"_s}, {u"RG"_s},
                       {u"ID_LOCAL_VISITADO"_s}, {u"VISITADO"_s}, {u"FOTO"_s}, {u"OBS"_s}, {u"TIPO"_s},
                       {u"VECTO_INTEGRACAO"_s}});
        sp.setParam(u"CPF"_s, cpf);
        sp.setParam(u"NOME"_s, nome);
        sp.setParam(u"ID_LOCAL_VISITADO"_s, 1);
        sp.execProc();
        m_names[cpf] = nome;
    }

    // A piece of a stored name, a random text, or wildcards alone; then
    // wildcards put in, at the ends or inside.
    QString randomPattern()
    {
        QString core;
        const quint32 kind = m_random.bounded(10);
        if (kind < 6 && !m_names.isEmpty()) {
            const QString name = std::next(m_names.cbegin(), m_random.bounded(int(m_names.size()))).value();
            const int from = name.isEmpty() ? 0 : int(m_random.bounded(name.size()));
            core = name.mid(from, 1 + int(m_random.bounded(12)));
        } else if (kind < 9) {
            core = randomName();
        }
        for (int n = int(m_random.bounded(3)); n > 0; --n) {
            const int at = int(m_random.bounded(core.size() + 1));
            core.insert(at, m_random.bounded(2) ? u'%' : u'_');
        }
        switch (m_random.bounded(4)) {
        case 0: return core;                            // anchored at both ends
        case 1: return u"%"_s + core;
        default: return u"%"_s + core + u"%"_s;         // as the search window builds it
        }
    }

    QSet<QString> documents(FDQuery &q)
    {
        QSet<QString> found;
        q.fetchUpTo(std::numeric_limits<int>::max() - 1);
        for (int r = 0; r < q.recordCount(); ++r)
            found.insert(q.value(r, u"CPF"_s).toString());
        return found;
    }

    void compareSearches(int patterns, const QString &stage)
    {
        FDQuery results(&conn());
        results.setFetchOnDemand(7);   // read in batches, as the window reads them
        FDQuery probe(&conn());
        FDQuery scan(&conn(), NameSearch::scanSql());
        int throughIndex = 0;
        int matchedNone = 0;
        int matchedAll = 0;
        for (int i = 0; i < patterns; ++i) {
            const QString pattern = randomPattern();
            const QString where = u"seed %1, %2, pattern '%3'"_s.arg(seed()).arg(stage, pattern);
            const QString trigram = NameSearch::open(results, probe, pattern);
            if (NameSearch::trigrams(pattern).isEmpty())
                QVERIFY2(trigram.isEmpty(), qPrintable(where));
            QVERIFY2(trigram.isEmpty() || NameSearch::trigrams(pattern).contains(trigram), qPrintable(where));
            const QSet<QString> indexed = documents(results);
            scan.close();
            scan.setParam(u"pNome"_s, pattern);
            scan.open();
            const QSet<QString> plain = documents(scan);
            QVERIFY2(indexed == plain,
                     qPrintable(where + u": through the index %1 visitors, by LIKE %2"_s
                                            .arg(indexed.size()).arg(plain.size())));
            // Each visitor once, as the scan gives it.
            QCOMPARE(results.recordCount(), int(indexed.size()));
            throughIndex += trigram.isEmpty() ? 0 : 1;
            matchedNone += plain.isEmpty() ? 1 : 0;
            matchedAll += plain.size() == m_names.size() ? 1 : 0;
        }
        // The random patterns cover what they are meant to.
        QVERIFY2(throughIndex > patterns / 3, qPrintable(stage));
        QVERIFY2(matchedNone > 0 && matchedAll > 0, qPrintable(stage));
    }

    // Every trigram of every stored name, once per visitor, and nothing else.
    void compareIndexWithNames(const QString &stage)
    {
        QSet<QString> expected;
        for (auto it = m_names.cbegin(); it != m_names.cend(); ++it) {
            // Names are stored whole: the trigrams of the name as one run.
            const QString &name = it.value();
            for (qsizetype i = 0; i + 3 <= name.size(); ++i)
                expected.insert(name.mid(i, 3) + u'\x1f' + it.key());
        }
        QSet<QString> stored;
        FDQuery q(&conn(), {u"SELECT TRIGRAMA, CPF, CHAR_LENGTH(TRIGRAMA) AS N FROM NOME_TRIGRAMAS"_s});
        q.open();
        const int rows = q.recordCount();
        for (int r = 0; r < rows; ++r) {
            QCOMPARE(q.value(r, u"N"_s).toInt(), 3);
            stored.insert(q.value(r, u"TRIGRAMA"_s).toString() + u'\x1f' + q.value(r, u"CPF"_s).toString());
        }
        QCOMPARE(rows, int(stored.size()));
        QVERIFY2(stored == expected, qPrintable(u"seed %1, %2: %3 trigrams stored, %4 expected"_s
                                                    .arg(seed()).arg(stage).arg(stored.size())
                                                    .arg(expected.size())));
    }

private slots:
    void init()
    {
        m_random.seed(seed());
        m_names.clear();
        m_nextDocument = 0;
        m_data = std::make_unique<DataFixture>();
        QVERIFY2(m_data->isValid(), qPrintable(m_data->error()));
    }

    void cleanup()
    {
        m_data.reset();
    }

    void indexGivesTheVisitorsLikeGivesAndStaysTrue()
    {
        for (int i = 0; i < 250; ++i) {
            const QString cpf = newDocument();
            const QString nome = randomName();
            if (i % 2) {
                registerVisitor(cpf, nome);
            } else {
                exec(u"INSERT INTO VISITANTES (CPF, NOME, ID_LOCAL_VISITADO) VALUES (?, ?, 1)"_s, {cpf, nome});
                m_names[cpf] = nome;
            }
        }
        compareIndexWithNames(u"after the inserts"_s);
        compareSearches(300, u"after the inserts"_s);
        if (QTest::currentTestFailed())
            return;

        for (int i = 0; i < 150; ++i) {
            const QString cpf = std::next(m_names.cbegin(), m_random.bounded(int(m_names.size()))).key();
            const QString nome = m_names.value(cpf);
            switch (m_random.bounded(6)) {
            case 0: {   // a new name, by the desk
                registerVisitor(cpf, randomName());
                break;
            }
            case 1: {   // the same name with a blank more at its end: equal for '=', not for LIKE
                exec(u"UPDATE VISITANTES SET NOME = ? WHERE CPF = ?"_s, {QString(nome + u' '), cpf});
                m_names[cpf] = nome + u' ';
                break;
            }
            case 2: {   // another document, the name kept (as an anonymisation may do)
                const QString other = newDocument();
                exec(u"UPDATE VISITANTES SET CPF = ? WHERE CPF = ?"_s, {other, cpf});
                m_names.remove(cpf);
                m_names[other] = nome;
                break;
            }
            case 3: {   // both changed at once
                const QString other = newDocument();
                const QString renamed = randomName();
                exec(u"UPDATE VISITANTES SET CPF = ?, NOME = ? WHERE CPF = ?"_s, {other, renamed, cpf});
                m_names.remove(cpf);
                m_names[other] = renamed;
                break;
            }
            case 4: {   // removed
                exec(u"DELETE FROM VISITANTES WHERE CPF = ?"_s, {cpf});
                m_names.remove(cpf);
                break;
            }
            default: {  // registered again unchanged, then a column beside the name changed
                registerVisitor(cpf, nome);
                exec(u"UPDATE VISITANTES SET EMPRESA = 'OUTRA' WHERE CPF = ?"_s, {cpf});
                break;
            }
            }
        }
        compareIndexWithNames(u"after the changes"_s);
        compareSearches(300, u"after the changes"_s);
    }

    // A piece every name has is read by the scan, which finds the first
    // rows at once; a rarer piece beside it goes through the index.
    void aPieceEveryNameHasIsReadInFull()
    {
        for (int i = 0; i < 80; ++i)
            registerVisitor(u"%1"_s.arg(i, 3, 10, QChar(u'0')), u"MARIA %1"_s.arg(i));
        FDQuery results(&conn());
        FDQuery probe(&conn());
        QVERIFY(NameSearch::open(results, probe, u"%MARIA%"_s).isEmpty());
        QCOMPARE(documents(results).size(), 80);
        QCOMPARE(NameSearch::open(results, probe, u"%RIA 7%"_s), u"A 7"_s);
        QCOMPARE(documents(results), (QSet<QString>{u"007"_s, u"070"_s, u"071"_s, u"072"_s, u"073"_s,
                                                    u"074"_s, u"075"_s, u"076"_s, u"077"_s, u"078"_s,
                                                    u"079"_s}));
    }

    // The visitors of a car, by its plate or the start of it: an older
    // plate and its Mercosul conversion are one car; a visitor who came
    // twice is one row; text that cannot begin a plate searches nothing.
    void aCarIsFoundByEitherWayOfWritingItsPlate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QSet<QString>>("found");
        QTest::addColumn<bool>("searched");
        QTest::newRow("older plate, typed with its dash") << u"abc-1234"_s << QSet<QString>{u"A"_s, u"B"_s} << true;
        QTest::newRow("its Mercosul conversion") << u"ABC1C34"_s << QSet<QString>{u"A"_s, u"B"_s} << true;
        QTest::newRow("the start of both") << u"ABC1C"_s << QSet<QString>{u"A"_s, u"B"_s} << true;
        QTest::newRow("the letters only") << u"ABC"_s << QSet<QString>{u"A"_s, u"B"_s, u"D"_s} << true;
        QTest::newRow("a Mercosul plate of no older one") << u"ABC1K34"_s << QSet<QString>{u"D"_s} << true;
        QTest::newRow("nobody's") << u"QQQ1234"_s << QSet<QString>() << true;
        QTest::newRow("not the start of a plate") << u"12AB"_s << QSet<QString>() << false;
        QTest::newRow("nothing typed") << u""_s << QSet<QString>() << false;
    }

    void aCarIsFoundByEitherWayOfWritingItsPlate()
    {
        QFETCH(QString, typed);
        QFETCH(QSet<QString>, found);
        QFETCH(bool, searched);
        for (const QString &cpf : {u"A"_s, u"B"_s, u"C"_s, u"D"_s})
            registerVisitor(cpf, u"VISITANTE "_s + cpf);
        const QString visit = u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, HORA_VISITA, PLACA) "_s
                              u"VALUES (?, 1, CURRENT_DATE, CURRENT_TIME, ?)"_s;
        for (const auto &[cpf, plate] : {std::pair{u"A"_s, QVariant(u"ABC1234"_s)}, {u"A"_s, QVariant(u"ABC1234"_s)},
                                         {u"B"_s, QVariant(u"ABC1C34"_s)}, {u"C"_s, QVariant(u"XYZ9A12"_s)},
                                         {u"C"_s, QVariant()}, {u"D"_s, QVariant(u"ABC1K34"_s)}})
            exec(visit, {cpf, plate});
        FDQuery results(&conn());
        QCOMPARE(NameSearch::openByPlate(results, typed), searched);
        QCOMPARE(results.isActive(), searched);
        if (searched) {
            QCOMPARE(documents(results), found);
            QCOMPARE(results.recordCount(), found.size());
        }
    }

    // A database whose index is still being built (the trigger writes new
    // visitors, older ones are not in yet) is read in full until
    // upgrade-database has written every visitor.
    void indexServesOnlyOnceComplete()
    {
        cleanup();
        m_data = std::make_unique<DataFixture>(TestDatabase::Access::Embedded, u"0013"_s);
        QVERIFY2(m_data->isValid(), qPrintable(m_data->error()));
        exec(u"ALTER TRIGGER VISITANTES_NOME_TRIGRAMAS INACTIVE"_s, {});
        registerVisitor(u"1"_s, u"MARIA DA SILVA"_s);   // stored before the index
        exec(u"ALTER TRIGGER VISITANTES_NOME_TRIGRAMAS ACTIVE"_s, {});
        registerVisitor(u"2"_s, u"JOSÉ DA SILVA"_s);

        FDQuery results(&conn());
        FDQuery probe(&conn());
        QVERIFY(NameSearch::open(results, probe, u"%SILVA%"_s).isEmpty());
        QCOMPARE(documents(results), (QSet<QString>{u"1"_s, u"2"_s}));

        conn().close();
        QString output;
        QVERIFY2(m_data->database().upgrade(&output), qPrintable(output));
        QVERIFY(!NameSearch::open(results, probe, u"%SILVA%"_s).isEmpty());
        QCOMPARE(documents(results), (QSet<QString>{u"1"_s, u"2"_s}));
        compareIndexWithNames(u"built after the trigger"_s);
    }
};

QTEST_MAIN(TestNameSearch)
#include "tst_namesearch.moc"
