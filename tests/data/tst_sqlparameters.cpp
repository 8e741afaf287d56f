/*
 * Checks that parseSqlParameters turns named placeholders into ? marks and lists their names,
 * leaving colons in literals, comments and quoted identifiers alone. Each row of the _data slot
 * feeds one run of the slot it is named after.
 */
#include "data/SqlParameters.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestSqlParameters : public QObject
{
    Q_OBJECT
private slots:
    void placeholdersBecomePositional_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("positional");
        QTest::addColumn<QStringList>("names");

        QTest::newRow("name right after the operator")
            << u"FROM VISITANTES\nWHERE CPF =:CPF"_s << u"FROM VISITANTES\nWHERE CPF =?"_s
            << QStringList{u"CPF"_s};
        QTest::newRow("names are upper-cased")
            << u"where NOME like :pNome"_s << u"where NOME like ?"_s << QStringList{u"PNOME"_s};
        // One entry per ?, not per distinct name: :X, :Y, :x give X, Y, X, so an index in names is
        // the position of its ?.
        QTest::newRow("repeated name kept in order")
            << u"a = :X and b = :Y or c = :x"_s << u"a = ? and b = ? or c = ?"_s
            << QStringList{u"X"_s, u"Y"_s, u"X"_s};
        QTest::newRow("colon inside a string literal")
            << u"select 'a:B' from t where x = :P"_s << u"select 'a:B' from t where x = ?"_s
            << QStringList{u"P"_s};
        QTest::newRow("doubled quote inside a literal")
            << u"select 'it''s :no' from t where y=:Y"_s << u"select 'it''s :no' from t where y=?"_s
            << QStringList{u"Y"_s};
        QTest::newRow("colon inside comments")
            << u"select 1 -- :NOTHIS\nfrom t /* :NORTHIS */ where z=:Z"_s
            << u"select 1 -- :NOTHIS\nfrom t /* :NORTHIS */ where z=?"_s << QStringList{u"Z"_s};
        QTest::newRow("quoted identifier") << u"select \":A\" from t"_s << u"select \":A\" from t"_s
                                           << QStringList{};
    }

    void placeholdersBecomePositional()
    {
        QFETCH(QString, sql);
        QFETCH(QString, positional);
        QFETCH(QStringList, names);
        const SqlParameters p = parseSqlParameters(sql);
        // An exact comparison: line breaks, spacing and letter case around the placeholders must
        // survive unchanged.
        QCOMPARE(p.positionalSql, positional);
        QCOMPARE(p.names, names);
    }
};

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSqlParameters)
#include "tst_sqlparameters.moc"
