// The desk's named queries on a real database: the fields each returns, in
// order, and which visits the joined lists keep.
#include "../support/DataFixture.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/StoredProc.h"
#include "data/U_DM.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// Runs the data module's query objects against a database that init() makes anew for each test
// function and each data row, so nothing one test stores reaches the next. Rows enter through the
// module's own stored procedures by way of visitor() and visit(); one place alone is inserted with
// plain SQL. Tests then close a query, set its parameters, open it and compare names, counts or
// one column read out by column(). The fixture has to exist before the module and outlive it.
class TestCatalogue : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataFixture> m_data;
    std::unique_ptr<TDM> m_dm;

    // The place is always 1, so a test that needs a visitor tied to another place has to set that
    // itself.
    void visitor(const QString &cpf, const QString &nome)
    {
        StoredProc *sp = m_dm->SP_INS_UDP_VISITANTES;
        // The procedure object belongs to the module and is used again on every call, so values
        // left from the previous call are dropped before new ones are set.
        sp->clearParams();
        sp->setParam(u"CPF"_s, cpf);
        sp->setParam(u"NOME"_s, nome);
        sp->setParam(u"ID_LOCAL_VISITADO"_s, 1);
        sp->execProc();
    }

    // Neither the visitor nor the place is checked here, which lets a test store visits whose CPF
    // or place has no matching row.
    void visit(const QString &cpf, int place, QDate date, int cracha, const QString &situacao = u"ABERTO"_s)
    {
        StoredProc *sp = m_dm->SP_GravaVisita;
        sp->clearParams();
        sp->setParam(u"CPF"_s, cpf);
        sp->setParam(u"ID_LOCAL_VISITADO"_s, place);
        sp->setParam(u"DATA_VISITA"_s, date);
        // The minute comes from the badge number, so visits with different badges get different
        // times: badge 3 gives 08:03. The remainder keeps the minute within 0 to 59, since QTime
        // is invalid beyond that.
        sp->setParam(u"HORA_VISITA"_s, QTime(8, cracha % 60));
        sp->setParam(u"CRACHA"_s, cracha);
        sp->setParam(u"SITUACAO_CRACHA"_s, situacao);
        sp->execProc();
    }

    // Reads by row number in the order the query returns, so comparing the result checks both
    // which rows came back and their sorting. Values are compared as text; a date appears as
    // 2026-03-31.
    static QStringList column(FDQuery *q, const QString &field)
    {
        QStringList out;
        for (int r = 0; r < q->recordCount(); ++r)
            out.append(q->value(r, field).toString());
        return out;
    }

private slots:
    void init()
    {
        m_data = std::make_unique<DataFixture>();
        QVERIFY2(m_data->isValid(), qPrintable(m_data->error()));
        m_dm = std::make_unique<TDM>();
        QVERIFY(m_dm->FDConn->isOpen());
    }

    void cleanup()
    {
        // The module goes first, while the fixture it was opened on still exists. Resetting an
        // empty pointer does nothing, so this also holds when init() stopped before making the
        // module.
        m_dm.reset();
        m_data.reset();
    }

    // (The visit queries end with the car's plate: empty where the
    // database keeps none.)
    void queriesReturnTheirFieldsInOrder_data()
    {
        // QtTest calls this before init(), when m_dm is still empty, so rows carry the query's
        // name and not a pointer to it. Both lists are compared in order, and the position in
        // params is also the index used to set each value.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("params");
        QTest::newRow("qryLocaliza") << u"qryLocaliza"_s
            << QStringList{u"CPF"_s, u"NOME"_s, u"EMPRESA"_s, u"TELEFONE"_s, u"RG"_s, u"ID_LOCAL_VISITADO"_s,
                           u"VISITADO"_s, u"FOTO"_s, u"OBS"_s, u"TIPO"_s, u"VECTO_INTEGRACAO"_s,
                           u"MOTIVO_RESTRICAO"_s}
            << QStringList{u"CPF"_s};
        QTest::newRow("qryLocalizaPorNome") << u"qryLocalizaPorNome"_s
            << QStringList{u"CPF"_s, u"NOME"_s, u"EMPRESA"_s, u"TELEFONE"_s, u"RG"_s, u"ID_LOCAL_VISITADO"_s,
                           u"VISITADO"_s, u"URL_FOTO"_s, u"FOTO"_s, u"OBS"_s, u"TIPO"_s, u"VECTO_INTEGRACAO"_s}
            << QStringList{u"PNOME"_s};
        QTest::newRow("qryNroCrachaAberto") << u"qryNroCrachaAberto"_s << QStringList{u"CRACHA"_s}
                                            << QStringList{u"CRACHA"_s};
        QTest::newRow("qryCrachasEmAberto") << u"qryCrachasEmAberto"_s
            << QStringList{u"CRACHA"_s, u"CPF"_s, u"NOME"_s, u"EMPRESA"_s, u"FOTO"_s, u"LOCALIDADE"_s,
                           u"VISITADO"_s, u"DATA_VISITA"_s, u"HORA_VISITA"_s, u"PORTARIA"_s}
            << QStringList{};
        QTest::newRow("qryVisitasDoVisitante") << u"qryVisitasDoVisitante"_s
            << QStringList{u"CPF"_s, u"NOME"_s, u"FOTO"_s, u"EMPRESA"_s, u"OBS"_s, u"TIPO"_s,
                           u"VECTO_INTEGRACAO"_s, u"ID_LOCAL_VISITADO"_s, u"LOCALIDADE"_s, u"VISITADO"_s,
                           u"DATA_VISITA"_s, u"HORA_VISITA"_s, u"HORA_SAIDA"_s, u"LIBERADO_POR"_s,
                           u"PORTARIA"_s, u"PLACA"_s}
            << QStringList{u"WCPF"_s, u"D1"_s, u"D2"_s};
        QTest::newRow("qryVisitasPorData") << u"qryVisitasPorData"_s
            << QStringList{u"CPF"_s, u"VISITADO"_s, u"DATA_VISITA"_s, u"HORA_VISITA"_s, u"HORA_SAIDA"_s,
                           u"PORTARIA"_s, u"LIBERADO_POR"_s, u"ID_LOCAL_VISITADO"_s, u"TIPO"_s,
                           u"VECTO_INTEGRACAO"_s, u"NOME"_s, u"FOTO"_s, u"EMPRESA"_s, u"OBS"_s, u"LOCALIDADE"_s,
                           u"PLACA"_s}
            << QStringList{u"D1"_s, u"D2"_s};
        // Same fields in the same order as qryVisitasPorData; qryVisitasDoVisitante has the same
        // set in another order.
        QTest::newRow("qryVisitasPorDataPorLocalidade") << u"qryVisitasPorDataPorLocalidade"_s
            << QStringList{u"CPF"_s, u"VISITADO"_s, u"DATA_VISITA"_s, u"HORA_VISITA"_s, u"HORA_SAIDA"_s,
                           u"PORTARIA"_s, u"LIBERADO_POR"_s, u"ID_LOCAL_VISITADO"_s, u"TIPO"_s,
                           u"VECTO_INTEGRACAO"_s, u"NOME"_s, u"FOTO"_s, u"EMPRESA"_s, u"OBS"_s, u"LOCALIDADE"_s,
                           u"PLACA"_s}
            << QStringList{u"WDATA_INI"_s, u"WDATA_FIN"_s, u"WID"_s};
        QTest::newRow("qryRestricao") << u"qryRestricao"_s << QStringList{u"MOTIVO"_s} << QStringList{u"CPF"_s};
    }

    void queriesReturnTheirFieldsInOrder()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, params);
        FDQuery *named = nullptr;
        // Turns the row's name into the query object of the current module. A new data row needs
        // an entry here too, otherwise named stays null and the test fails at the check below.
        const QList<std::pair<QString, FDQuery *>> all{
            {u"qryLocaliza"_s, m_dm->qryLocaliza}, {u"qryLocalizaPorNome"_s, m_dm->qryLocalizaPorNome},
            {u"qryNroCrachaAberto"_s, m_dm->qryNroCrachaAberto}, {u"qryCrachasEmAberto"_s, m_dm->qryCrachasEmAberto},
            {u"qryVisitasDoVisitante"_s, m_dm->qryVisitasDoVisitante}, {u"qryVisitasPorData"_s, m_dm->qryVisitasPorData},
            {u"qryVisitasPorDataPorLocalidade"_s, m_dm->qryVisitasPorDataPorLocalidade},
            {u"qryRestricao"_s, m_dm->qryRestricao}};
        for (const auto &[name, candidate] : all)
            if (name == query)
                named = candidate;
        QVERIFY(named);
        QVERIFY(!named->isActive());   // closed after the data module was created
        QCOMPARE(named->paramNames(), params);
        // The value's type is chosen from the parameter's name: a leading D or WDATA gets a date,
        // WID and CRACHA get the number 1, the rest get "X". For qryVisitasDoVisitante that makes
        // WCPF "X" and D1 and D2 both 2026-01-01. A parameter of another type needs its own case.
        for (int i = 0; i < params.size(); ++i)
            named->setParam(i, params.at(i).startsWith(u'D') || params.at(i).startsWith(u"WDATA"_s)
                                   ? QVariant(QDate(2026, 1, 1))
                                   : params.at(i) == u"WID"_s || params.at(i) == u"CRACHA"_s ? QVariant(1)
                                                                                           : QVariant(u"X"_s));
        named->open();
        QCOMPARE(named->fieldNames(), fields);
    }

    void joinedListsKeepOnlyCompleteVisits()
    {
        visitor(u"A"_s, u"ANA"_s);
        visitor(u"B"_s, u"BRUNO"_s);
        visit(u"A"_s, 1, QDate(2026, 3, 1), 3);
        visit(u"A"_s, 99, QDate(2026, 3, 2), 4);   // its place is gone
        visit(u"Z"_s, 1, QDate(2026, 3, 3), 5);    // its visitor is missing
        visit(u"B"_s, 2, QDate(2026, 3, 31), 0);   // no badge handed out
        visit(u"B"_s, 2, QDate(2026, 4, 1), 6, u"FECHADO"_s);

        // Of badges 3, 4, 5, 0 and 6 only 3 is left: 4 lacks its place, 5 its visitor, 0 is no
        // badge and 6 is closed.
        m_dm->qryCrachasEmAberto->close();
        m_dm->qryCrachasEmAberto->open();
        QCOMPARE(column(m_dm->qryCrachasEmAberto, u"CRACHA"_s), QStringList{u"3"_s});

        // Badge 0 counts here, so B's visit of 31 March is listed; the visits of 2 and 3 March
        // fall in the period but lack a place or a visitor.
        FDQuery *period = m_dm->qryVisitasPorData;
        period->close();
        period->setParam(u"D1"_s, QDate(2026, 3, 1));
        period->setParam(u"D2"_s, QDate(2026, 3, 31));   // both ends included
        period->open();
        QCOMPARE(column(period, u"CPF"_s), (QStringList{u"A"_s, u"B"_s}));

        period->close();
        period->setParam(u"D1"_s, QDate(2026, 4, 1));
        period->setParam(u"D2"_s, QDate(2026, 3, 1));    // first after last
        period->open();
        QVERIFY(period->isEmpty());

        // Both of B's visits to place 2 come back, oldest first, whether open or closed.
        FDQuery *place = m_dm->qryVisitasPorDataPorLocalidade;
        place->close();
        place->setParam(u"WDATA_INI"_s, QDate(2026, 1, 1));
        place->setParam(u"WDATA_FIN"_s, QDate(2026, 12, 31));
        place->setParam(u"WID"_s, 2);
        place->open();
        QCOMPARE(column(place, u"DATA_VISITA"_s), (QStringList{u"2026-03-31"_s, u"2026-04-01"_s}));

        // A has two visits in the period, but the one to place 99 is dropped by the join.
        FDQuery *history = m_dm->qryVisitasDoVisitante;
        history->close();
        history->setParam(u"WCPF"_s, u"A"_s);
        history->setParam(u"D1"_s, QDate(2000, 1, 1));
        history->setParam(u"D2"_s, QDate(2026, 12, 31));
        history->open();
        QCOMPARE(history->recordCount(), 1);
        QCOMPARE(history->fieldByName(u"LOCALIDADE"_s).toString(), u"ADMINISTRAÇÃO"_s);
    }

    // By character code Á comes after every plain letter and would put this place behind BLOCO A;
    // the expected order needs it sorted as an A, after AD and before B.
    void placesSortAsPortuguese()
    {
        QSqlDatabase db = m_dm->FDConn->database();
        QVERIFY(db.transaction());
        QSqlQuery insert(db);
        QVERIFY(insert.exec(u"INSERT INTO LOCALIDADES (ID, LOCALIDADE) VALUES (10, 'ÁREA DE LAZER')"_s));
        QVERIFY(db.commit());
        m_dm->qryLocalidades->open();
        QCOMPARE(column(m_dm->qryLocalidades, u"LOCALIDADE"_s).mid(0, 3),
                 (QStringList{u"ADMINISTRAÇÃO"_s, u"ÁREA DE LAZER"_s, u"BLOCO A - APARTAMENTOS"_s}));
    }

    void nameSearchUsesThePatternAsTheDatabaseDoes()
    {
        visitor(u"1"_s, u"MARIA SILVA"_s);
        visitor(u"2"_s, u"JOSÉ MARIA"_s);
        visitor(u"3"_s, u"MARIO_X"_s);
        FDQuery *q = m_dm->qryLocalizaPorNome;
        // Upper and lower case differ, so %maria% finds nothing. The underscore stands for any one
        // character: %MARI_% finds both MARIA names and MARIO_X. An empty search, %%, finds all
        // three.
        const QList<std::pair<QString, int>> cases{
            {u"%MARIA%"_s, 2}, {u"%maria%"_s, 0}, {u"%MARI_%"_s, 3}, {u"%%"_s, 3}};
        for (const auto &[pattern, expected] : cases) {
            q->close();
            // Set as pNome although the query lists PNOME, so the counts depend on parameter names
            // matching in any case.
            q->setParam(u"pNome"_s, pattern);
            q->open();
            QVERIFY2(q->recordCount() == expected, qPrintable(pattern));
        }
    }
};

QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
