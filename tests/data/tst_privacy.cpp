// Anonymisation of one person and retention runs on real databases: what
// changes and what stays (the guest's e-mail address and e-mails, and the
// requests that a host release the person, included), refusals, batches and
// cancellation, the audit, old e-mails and release requests deleted, and
// databases of older releases without the privacy objects, the e-mail or the
// release requests.
#include "../support/DataFixture.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/Parcels.h"
#include "data/Privacy.h"
#include "data/StoredProc.h"
#include "data/U_DM.h"

#include <QtTest>

#include <memory>
#include <tuple>

using namespace Qt::StringLiterals;

class TestPrivacy : public QObject
{
    Q_OBJECT

    std::unique_ptr<DataFixture> m_data;
    std::unique_ptr<TDM> m_dm;

    FDConnection &conn() { return *m_dm->FDConn; }

    void visitor(const QString &cpf, const QString &nome)
    {
        StoredProc *sp = m_dm->SP_INS_UDP_VISITANTES;
        sp->clearParams();
        sp->setParam(u"CPF"_s, cpf);
        sp->setParam(u"NOME"_s, nome);
        sp->setParam(u"EMPRESA"_s, QString(u"EMPRESA DE "_s + nome));
        sp->setParam(u"TELEFONE"_s, u"(11) 5555-0101"_s);
        sp->setParam(u"RG"_s, QString(u"RG"_s + cpf));
        sp->setParam(u"ID_LOCAL_VISITADO"_s, 1);
        sp->setParam(u"VISITADO"_s, u"SRA. LIMA"_s);
        sp->setParam(u"FOTO"_s, QByteArray(2048, 'J'));
        sp->setParam(u"OBS"_s, u"CHEGA CEDO"_s);
        sp->setParam(u"TIPO"_s, 1);
        sp->setParam(u"VECTO_INTEGRACAO"_s, QDate(2027, 1, 31));
        sp->execProc();
    }

    void visit(const QString &cpf, QDate date, int cracha, const QString &situacao = u"FECHADO"_s)
    {
        StoredProc *sp = m_dm->SP_GravaVisita;
        sp->clearParams();
        sp->setParam(u"CPF"_s, cpf);
        sp->setParam(u"ID_LOCAL_VISITADO"_s, 1 + cracha % 2);
        sp->setParam(u"VISITADO"_s, u"SR. PRADO"_s);
        sp->setParam(u"DATA_VISITA"_s, date);
        sp->setParam(u"HORA_VISITA"_s, QTime(9, cracha % 60));
        sp->setParam(u"CRACHA"_s, cracha);
        sp->setParam(u"SITUACAO_CRACHA"_s, situacao);
        sp->setParam(u"PORTARIA"_s, u"PORTARIA SUL"_s);
        sp->setParam(u"LIBERADO_POR"_s, u"ZELADOR"_s);
        sp->execProc();
    }

    QList<QStringList> select(const QString &sql)
    {
        return TestDatabase::rows(&conn(), {sql});
    }

    // Whether the desk's lookup by document finds a visitor.
    bool deskFinds(const QString &cpf)
    {
        FDQuery *q = m_dm->qryLocaliza;
        q->close();
        q->setParam(u"CPF"_s, cpf);
        q->open();
        const bool found = !q->isEmpty();
        q->close();
        return found;
    }

    void execute(const QStringList &statements)
    {
        for (const QString &sql : statements) {
            FDQuery q(&conn(), {sql});
            q.execute();
        }
    }

    // The period report's rows for a day range.
    int periodReportRows(QDate from, QDate to)
    {
        FDQuery *q = m_dm->qryVisitasPorData;
        q->close();
        q->setParam(u"D1"_s, from);
        q->setParam(u"D2"_s, to);
        q->open();
        q->fetchUpTo(1000000);
        const int rows = q->recordCount();
        q->close();
        return rows;
    }

    void start(const QString &beforeStep = QString())
    {
        m_data = std::make_unique<DataFixture>(TestDatabase::Access::Embedded, beforeStep);
        QVERIFY2(m_data->isValid(), qPrintable(m_data->error()));
        m_dm = std::make_unique<TDM>();
        QVERIFY(m_dm->FDConn->isOpen());
    }

private slots:
    void cleanup()
    {
        m_dm.reset();
        m_data.reset();
    }

    void anonymisingOnePersonKeepsTheVisitsCountedAndForgetsThePerson()
    {
        start();
        const QDate day(2026, 3, 10);
        visitor(u"12345678900"_s, u"HELOÍSA BRANDÃO"_s);
        visit(u"12345678900"_s, day, 3);
        visit(u"12345678900"_s, day.addDays(1), 4);
        visit(u"12345678900"_s, day.addDays(2), 0, u"ABERTO"_s);   // no badge: not "out"
        visitor(u"999"_s, u"OUTRA PESSOA"_s);
        visit(u"999"_s, day, 5);
        const auto otherBefore = select(u"SELECT * FROM VISITANTES WHERE CPF = '999'"_s)
                                 + select(u"SELECT * FROM VISITAS WHERE CPF = '999'"_s);
        const auto visitsBefore = select(u"SELECT ID_LOCAL_VISITADO, DATA_VISITA, HORA_VISITA, CRACHA, "_s
                                         u"SITUACAO_CRACHA, HORA_SAIDA, PORTARIA, LIBERADO_POR FROM VISITAS "_s
                                         u"WHERE CPF = '12345678900' ORDER BY DATA_VISITA"_s);
        QCOMPARE(periodReportRows(day, day.addDays(2)), 4);

        const Privacy::Anonymised done = Privacy::anonymise(conn(), u"12345678900"_s, u"PORTARIA LESTE"_s);
        QCOMPARE(done.pseudonym, u"ANON-1"_s);
        QCOMPARE(done.visits, 3);

        QCOMPARE(select(u"SELECT CPF, NOME, EMPRESA, TELEFONE, RG, ID_LOCAL_VISITADO, VISITADO, URL_FOTO, "_s
                        u"FOTO, DOCTO, OBS, TIPO, VECTO_INTEGRACAO FROM VISITANTES WHERE CPF = 'ANON-1'"_s),
                 (QList<QStringList>{{u"ANON-1"_s, u"ANONIMIZADO"_s, u"<null>"_s, u"<null>"_s, u"<null>"_s,
                                      u"1"_s, u"<null>"_s, u"<null>"_s, u"<null>"_s, u"<null>"_s, u"<null>"_s,
                                      u"1"_s, u"<null>"_s}}));
        QCOMPARE(select(u"SELECT ID_LOCAL_VISITADO, DATA_VISITA, HORA_VISITA, CRACHA, SITUACAO_CRACHA, "_s
                        u"HORA_SAIDA, PORTARIA, LIBERADO_POR FROM VISITAS WHERE CPF = 'ANON-1' "_s
                        u"ORDER BY DATA_VISITA"_s),
                 visitsBefore);
        QCOMPARE(select(u"SELECT DISTINCT VISITADO, OBS FROM VISITAS WHERE CPF = 'ANON-1'"_s),
                 (QList<QStringList>{{u"<null>"_s, u"<null>"_s}}));
        QCOMPARE(select(u"SELECT COUNT(*) FROM VISITAS WHERE CPF = '12345678900'"_s),
                 QList<QStringList>{{u"0"_s}});
        QCOMPARE(select(u"SELECT * FROM VISITANTES WHERE CPF = '999'"_s)
                     + select(u"SELECT * FROM VISITAS WHERE CPF = '999'"_s),
                 otherBefore);

        // Reports of the period still count every visit.
        QCOMPARE(periodReportRows(day, day.addDays(2)), 4);

        // The audit names the station, the pseudonym and the visits, and no
        // personal value.
        const auto audit = select(u"SELECT ESTACAO, OPERACAO, PSEUDONIMO, QUANTIDADE, "_s
                                  u"DATA_HORA IS NOT NULL FROM AUDITORIA_PRIVACIDADE"_s);
        QCOMPARE(audit, (QList<QStringList>{{u"PORTARIA LESTE"_s, u"ANONIMIZACAO"_s, u"ANON-1"_s, u"3"_s,
                                             u"true"_s}}));

        // The desk no longer finds the document; a new visit with it starts
        // a fresh visitor.
        QVERIFY(!deskFinds(u"12345678900"_s));
        visitor(u"12345678900"_s, u"HELOÍSA B."_s);
        visit(u"12345678900"_s, day.addDays(3), 6);
        QVERIFY(deskFinds(u"12345678900"_s));
        QCOMPARE(select(u"SELECT COUNT(*) FROM VISITAS WHERE CPF = '12345678900'"_s),
                 QList<QStringList>{{u"1"_s}});

        // A second anonymisation gives the next pseudonym.
        QCOMPARE(Privacy::anonymise(conn(), u"12345678900"_s, u"PORTARIA LESTE"_s).pseudonym, u"ANON-2"_s);
    }

    // Invitations hold the guest's name and document: anonymised with the
    // person, under the same pseudonym, the entries they counted kept.
    void anonymisingAPersonAnonymisesTheirInvitations()
    {
        start();
        visitor(u"12345678900"_s, u"HELOÍSA BRANDÃO"_s);
        visit(u"12345678900"_s, QDate(2026, 3, 10), 3);
        FDQuery host(&conn(), {u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. LIMA', 1)"_s});
        host.execute();
        for (const QString &insert :
             {u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, ENTRADAS, "_s
              u"ENTRADAS_USADAS, OBS) VALUES (1, 1, 'HELOÍSA BRANDÃO', '12345678900', '2026-03-10', '2026-03-10', 1, 1, "_s
              u"'TRAZ O CACHORRO')"_s,
              u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, ENTRADAS) "_s
              u"VALUES (1, 1, 'OUTRA PESSOA', '999', '2026-03-10', '2026-03-10', 1)"_s,
              u"INSERT INTO CONVITES_USOS (ID_CONVITE, CPF, DATA_VISITA, HORA_VISITA, PORTARIA) "_s
              u"VALUES (1, '12345678900', '2026-03-10', '09:03:00', 'PORTARIA SUL')"_s}) {
            FDQuery q(&conn(), {insert});
            q.execute();
        }
        const Privacy::Anonymised done = Privacy::anonymise(conn(), u"12345678900"_s, u"PORTARIA LESTE"_s);
        QCOMPARE(done.pseudonym, u"ANON-1"_s);
        QCOMPARE(select(u"SELECT ID, NOME, CPF, OBS, ENTRADAS_USADAS FROM CONVITES ORDER BY ID"_s),
                 (QList<QStringList>{{u"1"_s, u"ANONIMIZADO"_s, u"ANON-1"_s, u"<null>"_s, u"1"_s},
                                     {u"2"_s, u"OUTRA PESSOA"_s, u"999"_s, u"<null>"_s, u"0"_s}}));
        QCOMPARE(select(u"SELECT ID_CONVITE, CPF, DATA_VISITA FROM CONVITES_USOS"_s),
                 (QList<QStringList>{{u"1"_s, u"ANON-1"_s, u"2026-03-10"_s}}));
        QCOMPARE(select(u"SELECT COUNT(*) FROM CONVITES WHERE CPF = '12345678900' OR NOME LIKE 'HELO%'"_s),
                 QList<QStringList>{{u"0"_s}});
    }

    // A guest announced but never come has no visitor row and no visit:
    // the invitations alone are found and anonymised.
    void aGuestKnownOnlyByAnInvitationIsAnonymised()
    {
        start();
        execute({u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. LIMA', 1)"_s,
                 u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, ENTRADAS) "_s
                 u"VALUES (1, 1, 'TEODORO MACIEL', '55566677788', '2026-03-10', '2026-03-12', 1)"_s});
        const Privacy::Anonymised done = Privacy::anonymise(conn(), u"55566677788"_s, u"PORTARIA LESTE"_s);
        QCOMPARE(done.pseudonym, u"ANON-1"_s);
        QCOMPARE(done.visits, 0);
        QCOMPARE(select(u"SELECT NOME, CPF FROM CONVITES"_s), (QList<QStringList>{{u"ANONIMIZADO"_s, u"ANON-1"_s}}));
        QCOMPARE(select(u"SELECT OPERACAO, PSEUDONIMO, QUANTIDADE FROM AUDITORIA_PRIVACIDADE"_s),
                 (QList<QStringList>{{u"ANONIMIZACAO"_s, u"ANON-1"_s, u"0"_s}}));
    }

    // Invitations are kept 90 days after their last day; a retention run
    // deletes older ones with their uses, in its first transaction, and
    // counts them in its audit row, even when no visitor is old enough.
    void retentionDeletesInvitationsLongPastAndCountsThem()
    {
        start();
        const QDate today = QDate::fromString(select(u"SELECT CURRENT_DATE FROM RDB$DATABASE"_s).at(0).at(0), Qt::ISODate);
        QVERIFY(today.isValid());
        execute({u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. LIMA', 1)"_s});
        const QList<QPair<QString, int>> invitations{{u"ONTEM"_s, 1},          // recent
                                                     {u"LIMITE"_s, 90},        // 90 days past: kept
                                                     {u"VENCIDO"_s, 91},       // one more: deleted
                                                     {u"ANTIGO"_s, 400}};      // deleted
        for (const auto &[nome, dias] : invitations)
            execute({u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, "_s
                     u"ENTRADAS) VALUES (1, 1, '%1', '%1', '%2', '%2', 1)"_s.arg(nome,
                                                                              today.addDays(-dias).toString(Qt::ISODate))});
        execute({u"INSERT INTO CONVITES_USOS (ID_CONVITE, CPF, DATA_VISITA, PORTARIA) "_s
                 u"SELECT ID, CPF, DATA_FIM, 'PORTARIA SUL' FROM CONVITES"_s});
        QCOMPARE(Privacy::countExpiredInvitations(conn()), 2);

        const QDate limit = Privacy::retentionLimit(conn(), 12);
        int deleted = -1;
        QCOMPARE(Privacy::runRetention(conn(), limit, u"PORTARIA NORTE"_s, {}, Privacy::retentionBatch, &deleted), 0);
        QCOMPARE(deleted, 2);
        QCOMPARE(select(u"SELECT NOME FROM CONVITES ORDER BY DATA_FIM"_s),
                 (QList<QStringList>{{u"LIMITE"_s}, {u"ONTEM"_s}}));
        QCOMPARE(select(u"SELECT CPF FROM CONVITES_USOS ORDER BY DATA_VISITA"_s),
                 (QList<QStringList>{{u"LIMITE"_s}, {u"ONTEM"_s}}));
        QCOMPARE(select(u"SELECT OPERACAO, QUANTIDADE, CONVITES_APAGADOS FROM AUDITORIA_PRIVACIDADE"_s),
                 (QList<QStringList>{{u"RETENCAO"_s, u"0"_s, u"2"_s}}));
        QCOMPARE(Privacy::countExpiredInvitations(conn()), 0);
    }

    // E-mails are kept 90 days after they were written, whatever became of
    // them; a retention run deletes older ones in its first transaction,
    // even when it has nothing else to do. The audit row has no column to
    // count them in: it stays as it would be without them.
    void retentionDeletesEmailsOlderThan90Days()
    {
        start();
        execute({u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. LIMA', 1)"_s});
        const QList<QPair<QString, QString>> mails{{u"ONTEM"_s, u"-1 DAY"_s},
                                                   {u"QUASE"_s, u"-2159 HOUR"_s},   // 90 days less an hour: kept
                                                   {u"PASSOU"_s, u"-2161 HOUR"_s},   // an hour more: deleted
                                                   {u"ANTIGO"_s, u"-400 DAY"_s}};   // deleted
        for (const auto &[assunto, idade] : mails)
            execute({u"INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, TIPO, ID_ANFITRIAO, CRIADO_EM, SITUACAO) "_s
                     u"VALUES ('lima@predio.exemplo', '%1', 'CONFIRMACAO', 1, "_s
                     u"DATEADD(%2 TO CURRENT_TIMESTAMP), 'ENVIADO')"_s.arg(assunto, idade)});
        // Never sent: it goes all the same.
        execute({u"UPDATE AVISOS_EMAIL SET SITUACAO = 'PENDENTE' WHERE ASSUNTO = 'ANTIGO'"_s});
        QCOMPARE(Privacy::countOldNotices(conn()), 2);

        int invitations = -1, notices = -1;
        QCOMPARE(Privacy::runRetention(conn(), Privacy::retentionLimit(conn(), 12), u"PORTARIA NORTE"_s, {},
                                       Privacy::retentionBatch, &invitations, &notices),
                 0);
        QCOMPARE(notices, 2);
        QCOMPARE(invitations, 0);
        QCOMPARE(select(u"SELECT ASSUNTO FROM AVISOS_EMAIL ORDER BY CRIADO_EM"_s),
                 (QList<QStringList>{{u"QUASE"_s}, {u"ONTEM"_s}}));
        QCOMPARE(select(u"SELECT OPERACAO, QUANTIDADE, CONVITES_APAGADOS FROM AUDITORIA_PRIVACIDADE"_s),
                 (QList<QStringList>{{u"RETENCAO"_s, u"0"_s, u"0"_s}}));
        QCOMPARE(Privacy::countOldNotices(conn()), 0);
    }

    // A database without e-mail (or with only some of its steps): a guest
    // with an invitation is anonymised, and a retention run goes, as before;
    // nothing counts e-mails.
    void withoutEmailAnonymisingAndRetentionWorkAsBefore_data()
    {
        QTest::addColumn<QString>("beforeStep");
        QTest::newRow("no e-mail steps") << u"0048"_s;
        QTest::newRow("addresses but no outbox") << u"0051"_s;
        QTest::newRow("outbox but no arrival notice") << u"0055"_s;
    }

    void withoutEmailAnonymisingAndRetentionWorkAsBefore()
    {
        QFETCH(QString, beforeStep);
        start(beforeStep);
        visitor(u"12345678900"_s, u"HELOÍSA BRANDÃO"_s);
        visit(u"12345678900"_s, QDate(2020, 3, 10), 3);
        execute({u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. LIMA', 1)"_s,
                 u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, ENTRADAS) "_s
                 u"VALUES (1, 1, 'TEODORO MACIEL', '55566677788', '2020-03-10', '2020-03-12', 1)"_s});
        QCOMPARE(Privacy::anonymise(conn(), u"55566677788"_s, u"PORTARIA LESTE"_s).pseudonym, u"ANON-1"_s);
        QCOMPARE(select(u"SELECT NOME, CPF FROM CONVITES"_s), (QList<QStringList>{{u"ANONIMIZADO"_s, u"ANON-1"_s}}));
        QCOMPARE(Privacy::countOldNotices(conn()), 0);
        int invitations = -1, notices = -1;
        QCOMPARE(Privacy::runRetention(conn(), Privacy::retentionLimit(conn(), 12), u"PORTARIA NORTE"_s, {},
                                       Privacy::retentionBatch, &invitations, &notices),
                 1);
        QCOMPARE(invitations, 1);
        QCOMPARE(notices, 0);
        QCOMPARE(select(u"SELECT CPF FROM VISITANTES"_s), QList<QStringList>{{u"ANON-2"_s}});
        QCOMPARE(select(u"SELECT COUNT(*) FROM CONVITES"_s), QList<QStringList>{{u"0"_s}});
    }

    // A request that a host release a visitor is the record of who answered
    // what and when: kept 90 days after it was asked, whatever the answer,
    // then deleted by a retention run in its first transaction. The audit
    // row has no column for them. A visitor the run anonymises takes their
    // recent requests along.
    void retentionDeletesReleaseRequestsOlderThan90Days()
    {
        start();
        visitor(u"ONTEM"_s, u"ONTEM"_s);
        visit(u"ONTEM"_s, QDate(2020, 3, 10), 3);
        execute({u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. LIMA', 1)"_s});
        const QList<std::tuple<QString, QString, QString>> requests{
            {u"ONTEM"_s, u"-1 DAY"_s, u"LIBERADO"_s},
            {u"QUASE"_s, u"-2159 HOUR"_s, u"RECUSADO"_s},   // 90 days less an hour: kept
            {u"PASSOU"_s, u"-2161 HOUR"_s, u"EXPIRADO"_s},   // an hour more: deleted
            {u"ANTIGO"_s, u"-400 DAY"_s, u"LIBERADO"_s}};   // deleted
        for (const auto &[nome, idade, situacao] : requests)
            execute({u"INSERT INTO LIBERACOES (ID_ANFITRIAO, ID_LOCALIDADE, PORTARIA, NOME, CPF, PEDIDO_EM, "_s
                     u"EXPIRA_EM, SITUACAO, RESPONDIDO_EM) VALUES (1, 1, 'PORTARIA SUL', '%1', '%1', "_s
                     u"DATEADD(%2 TO CURRENT_TIMESTAMP), DATEADD(%2 TO CURRENT_TIMESTAMP), '%3', "_s
                     u"DATEADD(%2 TO CURRENT_TIMESTAMP))"_s.arg(nome, idade, situacao)});
        QCOMPARE(Privacy::countOldReleaseRequests(conn()), 2);

        int invitations = -1, notices = -1, released = -1;
        QCOMPARE(Privacy::runRetention(conn(), Privacy::retentionLimit(conn(), 12), u"PORTARIA NORTE"_s, {},
                                       Privacy::retentionBatch, &invitations, &notices, &released),
                 1);
        QCOMPARE(released, 2);
        QCOMPARE(notices, 0);
        QCOMPARE(invitations, 0);
        QCOMPARE(select(u"SELECT NOME, CPF, SITUACAO FROM LIBERACOES ORDER BY PEDIDO_EM"_s),
                 (QList<QStringList>{{u"QUASE"_s, u"QUASE"_s, u"RECUSADO"_s},
                                     {u"ANONIMIZADO"_s, u"ANON-1"_s, u"LIBERADO"_s}}));
        QCOMPARE(select(u"SELECT OPERACAO, QUANTIDADE, CONVITES_APAGADOS FROM AUDITORIA_PRIVACIDADE"_s),
                 (QList<QStringList>{{u"RETENCAO"_s, u"1"_s, u"0"_s}}));
        QCOMPARE(Privacy::countOldReleaseRequests(conn()), 0);
    }

    // A database made before the release requests (or with the table but
    // not yet the steps that make it work): a person is anonymised and a
    // retention run goes as before; nothing counts, changes or deletes a
    // request, even an old one in a table the programs do not use yet.
    void withoutReleaseRequestsAnonymisingAndRetentionWorkAsBefore_data()
    {
        QTest::addColumn<QString>("beforeStep");
        QTest::addColumn<bool>("table");
        QTest::newRow("no release request steps") << u"0060"_s << false;
        QTest::newRow("the table without its trigger") << u"0061"_s << true;
        QTest::newRow("no tie to the visit yet") << u"0063"_s << true;
    }

    void withoutReleaseRequestsAnonymisingAndRetentionWorkAsBefore()
    {
        QFETCH(QString, beforeStep);
        QFETCH(bool, table);
        start(beforeStep);
        QVERIFY(!conn().features().releaseRequests());
        visitor(u"12345678900"_s, u"HELOÍSA BRANDÃO"_s);
        visit(u"12345678900"_s, QDate(2020, 3, 10), 3);
        visitor(u"777"_s, u"JOANA PIRES"_s);
        visit(u"777"_s, QDate::currentDate(), 4);
        execute({u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. LIMA', 1)"_s,
                 u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, ENTRADAS) "_s
                 u"VALUES (1, 1, 'TEODORO MACIEL', '55566677788', '2020-03-10', '2020-03-12', 1)"_s});
        if (table)
            execute({u"INSERT INTO LIBERACOES (ID, ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, EMPRESA, PEDIDO_EM, "_s
                     u"EXPIRA_EM, SITUACAO) VALUES (1, 1, 1, 'JOANA PIRES', '777', 'ÔMEGA', '2020-01-01 10:00:00', "_s
                     u"'2020-01-01 10:02:00', 'RECUSADO')"_s});
        const auto requestsBefore = table ? select(u"SELECT * FROM LIBERACOES"_s) : QList<QStringList>();

        QCOMPARE(Privacy::anonymise(conn(), u"777"_s, u"PORTARIA LESTE"_s).pseudonym, u"ANON-1"_s);
        QCOMPARE(Privacy::anonymise(conn(), u"55566677788"_s, u"PORTARIA LESTE"_s).pseudonym, u"ANON-2"_s);
        QCOMPARE(select(u"SELECT NOME, CPF FROM CONVITES"_s), (QList<QStringList>{{u"ANONIMIZADO"_s, u"ANON-2"_s}}));
        QCOMPARE(Privacy::countOldReleaseRequests(conn()), 0);
        int invitations = -1, notices = -1, released = -1;
        QCOMPARE(Privacy::runRetention(conn(), Privacy::retentionLimit(conn(), 12), u"PORTARIA NORTE"_s, {},
                                       Privacy::retentionBatch, &invitations, &notices, &released),
                 1);
        QCOMPARE(invitations, 1);
        QCOMPARE(released, 0);
        QCOMPARE(select(u"SELECT CPF FROM VISITANTES ORDER BY CPF"_s),
                 (QList<QStringList>{{u"ANON-1"_s}, {u"ANON-3"_s}}));
        if (table)
            QCOMPARE(select(u"SELECT * FROM LIBERACOES"_s), requestsBefore);
    }

    // Before the audit can count them, a run leaves the invitations alone.
    void withoutTheAuditColumnARunKeepsTheInvitations()
    {
        start(u"0031"_s);
        execute({u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. LIMA', 1)"_s,
                 u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, DATA_INICIO, DATA_FIM, ENTRADAS) "_s
                 u"VALUES (1, 1, 'ANTIGO', '2020-01-01', '2020-01-01', 1)"_s});
        QCOMPARE(Privacy::countExpiredInvitations(conn()), 0);
        int deleted = -1;
        Privacy::runRetention(conn(), Privacy::retentionLimit(conn(), 12), u"PORTARIA"_s, {}, Privacy::retentionBatch,
                              &deleted);
        QCOMPARE(deleted, 0);
        QCOMPARE(select(u"SELECT COUNT(*) FROM CONVITES"_s), QList<QStringList>{{u"1"_s}});
        QCOMPARE(select(u"SELECT OPERACAO, QUANTIDADE FROM AUDITORIA_PRIVACIDADE"_s),
                 (QList<QStringList>{{u"RETENCAO"_s, u"0"_s}}));
    }

    // The guest's address leaves the invitations and the e-mails of those
    // invitations in the anonymisation's transaction. What the e-mails say
    // names the guest and goes; an e-mail to the guest loses the address and
    // the server's answer, which may quote it; the host's arrival notice
    // keeps the host's address and answer (why the host was told nothing),
    // unless that address is the guest's own. An e-mail not sent yet is
    // never sent. Other guests' e-mails and the hosts' own stay as they were.
    void anonymisingAGuestForgetsTheirAddressAndTheirEmails()
    {
        start();
        execute({u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE, EMAIL, EMAIL_CONFIRMADO, AVISAR_CHEGADA) "_s
                 u"VALUES ('SRA. LIMA', 1, 'lima@predio.exemplo', 'S', 'S')"_s,
                 u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE, EMAIL, EMAIL_CONFIRMADO, AVISAR_CHEGADA) "_s
                 u"VALUES ('SR. PRADO', 2, 'Teodoro@Fora.exemplo', 'S', 'S')"_s,
                 u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, ENTRADAS, "_s
                 u"EMAIL) VALUES (1, 1, 'TEODORO MACIEL', '55566677788', '2026-03-10', '2026-03-12', 1, "_s
                 u"'teodoro@fora.exemplo')"_s,
                 u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, ENTRADAS, "_s
                 u"EMAIL) VALUES (1, 1, 'OUTRA PESSOA', '999', '2026-03-10', '2026-03-10', 1, 'outra@fora.exemplo')"_s,
                 u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, ENTRADAS) "_s
                 u"VALUES (2, 2, 'TEODORO MACIEL', '55566677788', '2026-04-01', '2026-04-01', 1)"_s,
                 // 1: the invitation to the guest, not sent yet.
                 u"INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, CORPO, ANEXO, TIPO, ID_ANFITRIAO, ID_CONVITE, "_s
                 u"SITUACAO, TENTATIVAS, ULTIMO_ERRO) VALUES ('teodoro@fora.exemplo', 'Convite de SRA. LIMA', "_s
                 u"'TEODORO MACIEL, seu código: 4821-7730', x'89504E470D0A1A0A', 'CONVITE', 1, 1, 'PENDENTE', 2, "_s
                 u"'450 4.2.1 <teodoro@fora.exemplo>: mailbox busy')"_s,
                 // 2: the host told of the guest's arrival, refused.
                 u"INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, CORPO, TIPO, ID_ANFITRIAO, ID_CONVITE, SITUACAO, "_s
                 u"ULTIMO_ERRO) VALUES ('lima@predio.exemplo', 'Seu convidado chegou: TEODORO MACIEL', "_s
                 u"'Convidado: TEODORO MACIEL', 'CHEGADA', 1, 1, 'FALHOU', '552 5.2.2 Mailbox full')"_s,
                 // 3: another host's arrival notice, to the address the guest gave
                 // on the first invitation (the guest is a host too).
                 u"INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, CORPO, TIPO, ID_ANFITRIAO, ID_CONVITE, SITUACAO, "_s
                 u"ENVIADO_EM) VALUES ('Teodoro@Fora.exemplo', 'Seu convidado chegou: TEODORO MACIEL', "_s
                 u"'Convidado: TEODORO MACIEL', 'CHEGADA', 2, 3, 'ENVIADO', '2026-04-01 09:00:00')"_s,
                 // 4: another guest's invitation; 5: a host's confirmation.
                 u"INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, CORPO, TIPO, ID_ANFITRIAO, ID_CONVITE, SITUACAO) "_s
                 u"VALUES ('outra@fora.exemplo', 'Convite de SRA. LIMA', 'OUTRA PESSOA, seu código: 1111-2222', "_s
                 u"'CONVITE', 1, 2, 'PENDENTE')"_s,
                 u"INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, CORPO, TIPO, ID_ANFITRIAO, SITUACAO) "_s
                 u"VALUES ('lima@predio.exemplo', 'Confirme seu e-mail', 'Código: 5555', 'CONFIRMACAO', 1, "_s
                 u"'ENVIADO')"_s});
        const QString mails = u"SELECT ID, DESTINO, ASSUNTO, CORPO, ANEXO, TIPO, ID_ANFITRIAO, ID_CONVITE, "_s
                              u"SITUACAO, TENTATIVAS, ENVIADO_EM, ULTIMO_ERRO FROM AVISOS_EMAIL WHERE ID IN (%1) "_s
                              u"ORDER BY ID"_s;
        const auto othersBefore = select(mails.arg(u"4, 5"_s));

        QCOMPARE(Privacy::anonymise(conn(), u"55566677788"_s, u"PORTARIA LESTE"_s).pseudonym, u"ANON-1"_s);

        QCOMPARE(select(u"SELECT ID, CPF, EMAIL FROM CONVITES ORDER BY ID"_s),
                 (QList<QStringList>{{u"1"_s, u"ANON-1"_s, u"<null>"_s},
                                     {u"2"_s, u"999"_s, u"outra@fora.exemplo"_s},
                                     {u"3"_s, u"ANON-1"_s, u"<null>"_s}}));
        QCOMPARE(
            select(u"SELECT ID, DESTINO, ASSUNTO, CORPO, ANEXO, SITUACAO, ULTIMO_ERRO FROM AVISOS_EMAIL "_s
                   u"WHERE ID IN (1, 2, 3) ORDER BY ID"_s),
            (QList<QStringList>{
                {u"1"_s, u"anonimizado"_s, u"ANONIMIZADO"_s, u"<null>"_s, u"<null>"_s, u"EXPIRADO"_s, u"<null>"_s},
                {u"2"_s, u"lima@predio.exemplo"_s, u"ANONIMIZADO"_s, u"<null>"_s, u"<null>"_s, u"FALHOU"_s,
                 u"552 5.2.2 Mailbox full"_s},
                {u"3"_s, u"anonimizado"_s, u"ANONIMIZADO"_s, u"<null>"_s, u"<null>"_s, u"ENVIADO"_s, u"<null>"_s}}));
        QCOMPARE(select(mails.arg(u"4, 5"_s)), othersBefore);
        QCOMPARE(select(u"SELECT COUNT(*) FROM AVISOS_EMAIL WHERE ID IN (1, 2, 3) AND (DESTINO CONTAINING 'teodoro' "_s
                        u"OR ASSUNTO CONTAINING 'teodoro' OR CORPO CONTAINING 'teodoro' "_s
                        u"OR ULTIMO_ERRO CONTAINING 'teodoro')"_s),
                 QList<QStringList>{{u"0"_s}});
    }

    // A person's requests that a host let them in name them as the desk
    // saw them: anonymised with the person in the same transaction, under
    // the same pseudonym (as the visits), named ANONIMIZADO, without company
    // or photo. Who was asked, where, when and what was answered stays, and
    // the visit a release let in stays tied to it. A person known only by
    // a request (refused, so never come in) is anonymised too. Other
    // people's requests stay as they were. The e-mails that told the host
    // of a request lose the visitor's name and keep the host's address.
    void anonymisingAPersonAnonymisesTheirReleaseRequests()
    {
        start();
        visitor(u"12345678900"_s, u"HELOÍSA BRANDÃO"_s);
        visit(u"12345678900"_s, QDate(2026, 3, 10), 3);
        execute({u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE, EMAIL, EMAIL_CONFIRMADO, AVISAR_LIBERACAO) "_s
                 u"VALUES ('SRA. LIMA', 1, 'lima@exemplo.com.br', 'S', 'S')"_s,
                 u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SR. PRADO', 2)"_s,
                 // 1: released, and the visit it let in.
                 u"INSERT INTO LIBERACOES (ID_ANFITRIAO, ID_LOCALIDADE, PORTARIA, NOME, CPF, EMPRESA, FOTO, "_s
                 u"PEDIDO_EM, EXPIRA_EM, SITUACAO, RESPONDIDO_EM, ID_VISITA) SELECT 1, 1, 'PORTARIA SUL', "_s
                 u"'HELOÍSA BRANDÃO', '12345678900', 'VIDRAÇARIA ÔMEGA', x'FFD8FFE000104A464946', "_s
                 u"'2026-03-10 09:01:00', '2026-03-10 09:03:00', 'LIBERADO', '2026-03-10 09:02:10', MAX(ID) "_s
                 u"FROM VISITAS"_s,
                 // 2: refused, the photo still kept.
                 u"INSERT INTO LIBERACOES (ID_ANFITRIAO, ID_LOCALIDADE, PORTARIA, NOME, CPF, EMPRESA, FOTO, "_s
                 u"PEDIDO_EM, EXPIRA_EM, SITUACAO, RESPONDIDO_EM) VALUES (2, 2, 'PORTARIA NORTE', 'HELOISA B.', "_s
                 u"'12345678900', 'ÔMEGA', x'FFD8FFE1', '2026-04-02 17:40:00', '2026-04-02 17:42:00', 'RECUSADO', "_s
                 u"'2026-04-02 17:40:31')"_s,
                 // 3: another visitor's, waiting.
                 u"INSERT INTO LIBERACOES (ID_ANFITRIAO, ID_LOCALIDADE, PORTARIA, NOME, CPF, EMPRESA, FOTO, "_s
                 u"EXPIRA_EM) VALUES (1, 1, 'PORTARIA SUL', 'OUTRA PESSOA', '999', 'OUTRA EMPRESA', x'FFD8FFE2', "_s
                 u"DATEADD(120 SECOND TO CURRENT_TIMESTAMP))"_s,
                 // 4: someone refused, never come in, known by nothing else.
                 u"INSERT INTO LIBERACOES (ID_ANFITRIAO, ID_LOCALIDADE, PORTARIA, NOME, CPF, EMPRESA, FOTO, "_s
                 u"PEDIDO_EM, EXPIRA_EM, SITUACAO, RESPONDIDO_EM) VALUES (2, 2, 'PORTARIA NORTE', "_s
                 u"'TEODORO MACIEL', '55566677788', 'PIANOS MACIEL', x'FFD8FFE3', '2026-05-01 08:00:00', "_s
                 u"'2026-05-01 08:02:00', 'RECUSADO', '2026-05-01 08:00:50')"_s});
        const QString kept = u"SELECT ID, ID_ANFITRIAO, ID_LOCALIDADE, PORTARIA, PEDIDO_EM, EXPIRA_EM, SITUACAO, "_s
                             u"RESPONDIDO_EM, ID_VISITA FROM LIBERACOES ORDER BY ID"_s;
        const auto keptBefore = select(kept);
        const auto otherBefore = select(u"SELECT * FROM LIBERACOES WHERE ID = 3"_s);
        QCOMPARE(select(u"SELECT COUNT(*) FROM LIBERACOES WHERE ID_VISITA IS NOT NULL"_s),
                 QList<QStringList>{{u"1"_s}});

        // Host 1 was told of requests 1 and 3; the first e-mail went out.
        execute({u"UPDATE AVISOS_EMAIL SET SITUACAO = 'ENVIADO' WHERE ID_LIBERACAO = 1"_s});
        const QString mails = u"SELECT E.ID_LIBERACAO, E.DESTINO, E.ASSUNTO, IIF(E.CORPO CONTAINING L.NOME, 1, 0), "_s
                              u"E.SITUACAO FROM AVISOS_EMAIL E JOIN LIBERACOES L ON L.ID = E.ID_LIBERACAO "_s
                              u"ORDER BY E.ID_LIBERACAO"_s;
        QCOMPARE(select(mails),
                 (QList<QStringList>{
                     {u"1"_s, u"lima@exemplo.com.br"_s, u"A portaria pede liberação: HELOÍSA BRANDÃO"_s, u"1"_s,
                      u"ENVIADO"_s},
                     {u"3"_s, u"lima@exemplo.com.br"_s, u"A portaria pede liberação: OUTRA PESSOA"_s, u"1"_s,
                      u"PENDENTE"_s}}));
        const auto otherMail = select(u"SELECT * FROM AVISOS_EMAIL WHERE ID_LIBERACAO = 3"_s);

        const Privacy::Anonymised done = Privacy::anonymise(conn(), u"12345678900"_s, u"PORTARIA LESTE"_s);
        QCOMPARE(done.pseudonym, u"ANON-1"_s);
        QCOMPARE(select(u"SELECT DESTINO, ASSUNTO, CORPO, SITUACAO FROM AVISOS_EMAIL WHERE ID_LIBERACAO = 1"_s),
                 (QList<QStringList>{{u"lima@exemplo.com.br"_s, u"ANONIMIZADO"_s, u"<null>"_s, u"ENVIADO"_s}}));
        QCOMPARE(select(u"SELECT * FROM AVISOS_EMAIL WHERE ID_LIBERACAO = 3"_s), otherMail);
        const Privacy::Anonymised onlyAsked = Privacy::anonymise(conn(), u"55566677788"_s, u"PORTARIA LESTE"_s);
        QCOMPARE(onlyAsked.pseudonym, u"ANON-2"_s);
        QCOMPARE(onlyAsked.visits, 0);

        QCOMPARE(select(u"SELECT ID, CPF, NOME, EMPRESA, FOTO FROM LIBERACOES WHERE ID <> 3 ORDER BY ID"_s),
                 (QList<QStringList>{{u"1"_s, u"ANON-1"_s, u"ANONIMIZADO"_s, u"<null>"_s, u"<null>"_s},
                                     {u"2"_s, u"ANON-1"_s, u"ANONIMIZADO"_s, u"<null>"_s, u"<null>"_s},
                                     {u"4"_s, u"ANON-2"_s, u"ANONIMIZADO"_s, u"<null>"_s, u"<null>"_s}}));
        QCOMPARE(select(kept), keptBefore);
        QCOMPARE(select(u"SELECT * FROM LIBERACOES WHERE ID = 3"_s), otherBefore);
        // The visit the release let in carries the same pseudonym.
        QCOMPARE(select(u"SELECT V.CPF FROM LIBERACOES L JOIN VISITAS V ON V.ID = L.ID_VISITA"_s),
                 QList<QStringList>{{u"ANON-1"_s}});
        QCOMPARE(
            select(u"SELECT OPERACAO, PSEUDONIMO, QUANTIDADE FROM AUDITORIA_PRIVACIDADE ORDER BY ID"_s),
            (QList<QStringList>{{u"ANONIMIZACAO"_s, u"ANON-1"_s, u"1"_s}, {u"ANONIMIZACAO"_s, u"ANON-2"_s, u"0"_s}}));
    }

    // The parcels a person picked up: who picked them up takes the
    // person's pseudonym, the rest of the record stays; someone known only
    // by a parcel they picked up is anonymised too. Retention deletes the
    // parcels that left the gatehouse more than a year ago, never one still
    // waiting.
    void parcelsPickedUpAreAnonymisedAndLongGoneOnesDeleted()
    {
        start();
        visitor(u"12345678900"_s, u"HELOÍSA BRANDÃO"_s);
        visit(u"12345678900"_s, QDate::currentDate(), 3);
        QList<int> ids;
        for (int i = 0; i < 5; ++i) {
            Parcels::Parcel p;
            p.placeId = 1;
            p.recipient = u"MORADOR %1"_s.arg(i);
            ids.append(Parcels::receive(conn(), p).id);
        }
        // 0 and 1 picked up by her (typed with punctuation), 2 by someone
        // known by nothing else, 3 given back long ago, 4 still waiting
        // for over a year.
        QVERIFY(Parcels::handOver(conn(), ids[0], u"HELOÍSA B."_s, u"123.456.789-00"_s, u"PORTARIA"_s));
        QVERIFY(Parcels::handOver(conn(), ids[1], u"HELOÍSA"_s, u"12345678900"_s, u"PORTARIA"_s));
        QVERIFY(Parcels::handOver(conn(), ids[2], u"TEODORO"_s, u"555"_s, u"PORTARIA"_s));
        QVERIFY(Parcels::giveBack(conn(), ids[3], u"recusada"_s, u"PORTARIA"_s));
        execute({u"UPDATE ENCOMENDAS SET ENTREGUE_EM = DATEADD(-13 MONTH TO CURRENT_TIMESTAMP), "_s
                 u"RECEBIDA_EM = DATEADD(-14 MONTH TO CURRENT_TIMESTAMP) WHERE ID IN (%1, %2)"_s.arg(ids[1]).arg(ids[3]),
                 u"UPDATE ENCOMENDAS SET RECEBIDA_EM = DATEADD(-14 MONTH TO CURRENT_TIMESTAMP) WHERE ID = %1"_s.arg(ids[4])});

        QCOMPARE(Privacy::anonymise(conn(), u"12345678900"_s, u"PORTARIA LESTE"_s).pseudonym, u"ANON-1"_s);
        QCOMPARE(Privacy::anonymise(conn(), u"555"_s, u"PORTARIA LESTE"_s).pseudonym, u"ANON-2"_s);
        QCOMPARE(select(u"SELECT ID, COALESCE(RETIRADA_POR_NOME, '-') AS NOME, COALESCE(RETIRADA_POR_DOC, '-') AS DOC, "_s
                        u"DESTINATARIO, SITUACAO FROM ENCOMENDAS ORDER BY ID"_s),
                 (QList<QStringList>{
                     {QString::number(ids[0]), u"ANONIMIZADO"_s, u"ANON-1"_s, u"MORADOR 0"_s, u"ENTREGUE"_s},
                     {QString::number(ids[1]), u"ANONIMIZADO"_s, u"ANON-1"_s, u"MORADOR 1"_s, u"ENTREGUE"_s},
                     {QString::number(ids[2]), u"ANONIMIZADO"_s, u"ANON-2"_s, u"MORADOR 2"_s, u"ENTREGUE"_s},
                     {QString::number(ids[3]), u"-"_s, u"-"_s, u"MORADOR 3"_s, u"DEVOLVIDA"_s},
                     {QString::number(ids[4]), u"-"_s, u"-"_s, u"MORADOR 4"_s, u"AGUARDANDO"_s}}));

        QCOMPARE(Privacy::countOldParcels(conn()), 2);
        int parcels = -1;
        Privacy::runRetention(conn(), Privacy::retentionLimit(conn(), 12), u"PORTARIA NORTE"_s, {},
                              Privacy::retentionBatch, nullptr, nullptr, nullptr, &parcels);
        QCOMPARE(parcels, 2);
        QCOMPARE(select(u"SELECT ID FROM ENCOMENDAS ORDER BY ID"_s),
                 (QList<QStringList>{{QString::number(ids[0])}, {QString::number(ids[2])}, {QString::number(ids[4])}}));
        QCOMPARE(Privacy::countOldParcels(conn()), 0);
    }

    void aPersonWithABadgeOutIsRefusedAndNothingChanges()
    {
        start();
        visitor(u"777"_s, u"JOANA PIRES"_s);
        visit(u"777"_s, QDate(2025, 1, 2), 8);
        visit(u"777"_s, QDate(2026, 2, 3), 12, u"ABERTO"_s);
        // Her invitation and its e-mail stay too.
        execute({u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. LIMA', 1)"_s,
                 u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, ENTRADAS, "_s
                 u"EMAIL) VALUES (1, 1, 'JOANA PIRES', '777', '2026-02-03', '2026-02-03', 1, 'joana@fora.exemplo')"_s,
                 u"INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, CORPO, TIPO, ID_ANFITRIAO, ID_CONVITE) "_s
                 u"VALUES ('joana@fora.exemplo', 'Convite de SRA. LIMA', 'JOANA PIRES, seu código: 1234-5678', "_s
                 u"'CONVITE', 1, 1)"_s,
                 // And the request that let her in.
                 u"INSERT INTO LIBERACOES (ID_ANFITRIAO, ID_LOCALIDADE, PORTARIA, NOME, CPF, EMPRESA, FOTO, "_s
                 u"EXPIRA_EM, SITUACAO, RESPONDIDO_EM) VALUES (1, 1, 'PORTARIA SUL', 'JOANA PIRES', '777', "_s
                 u"'ÔMEGA', x'FFD8FFE0', CURRENT_TIMESTAMP, 'LIBERADO', CURRENT_TIMESTAMP)"_s});
        const auto before = select(u"SELECT * FROM VISITANTES"_s) + select(u"SELECT * FROM VISITAS"_s)
                            + select(u"SELECT * FROM CONVITES"_s) + select(u"SELECT * FROM AVISOS_EMAIL"_s)
                            + select(u"SELECT * FROM LIBERACOES"_s);
        try {
            Privacy::anonymise(conn(), u"777"_s, u"PORTARIA LESTE"_s);
            QFAIL("a visitor inside was anonymised");
        } catch (const Privacy::BadgeOut &e) {
            QCOMPARE(e.badge(), 12);
        }
        QCOMPARE(select(u"SELECT * FROM VISITANTES"_s) + select(u"SELECT * FROM VISITAS"_s)
                     + select(u"SELECT * FROM CONVITES"_s) + select(u"SELECT * FROM AVISOS_EMAIL"_s)
                     + select(u"SELECT * FROM LIBERACOES"_s),
                 before);
        QCOMPARE(select(u"SELECT COUNT(*) FROM AUDITORIA_PRIVACIDADE"_s), QList<QStringList>{{u"0"_s}});
    }

    void retentionTakesOnlyVisitorsOlderThanThePeriod()
    {
        start();
        const QDate limit = Privacy::retentionLimit(conn(), 24);
        QCOMPARE(limit, QDate::currentDate().addMonths(-24));

        visitor(u"AOLD"_s, u"ANTIGO"_s);                 // last visit the day before the limit
        visit(u"AOLD"_s, limit.addYears(-1), 1);
        visit(u"AOLD"_s, limit.addDays(-1), 2);
        visitor(u"BEDGE"_s, u"NO LIMITE"_s);             // a visit on the limit is inside
        visit(u"BEDGE"_s, limit.addYears(-2), 3);
        visit(u"BEDGE"_s, limit, 4);
        visitor(u"CNEW"_s, u"RECENTE"_s);
        visit(u"CNEW"_s, limit.addMonths(20), 5);
        visitor(u"DNONE"_s, u"SEM VISITA"_s);            // no visit: older than any period
        visitor(u"EINSIDE"_s, u"NO LOCAL"_s);            // old visit, badge still out
        visit(u"EINSIDE"_s, limit.addYears(-1), 6, u"ABERTO"_s);
        visitor(u"FOLD"_s, u"OUTRO ANTIGO"_s);
        visit(u"FOLD"_s, limit.addMonths(-3), 7);
        QCOMPARE(Privacy::anonymise(conn(), u"DNONE"_s, u"PORTARIA NORTE"_s).pseudonym, u"ANON-1"_s);
        visitor(u"GNONE"_s, u"OUTRO SEM VISITA"_s);

        // The anonymised one is not counted again.
        QCOMPARE(Privacy::countOlderThan(conn(), limit), 3);
        QList<int> progress;
        const int done = Privacy::runRetention(conn(), limit, u"PORTARIA NORTE"_s,
                                               [&](int n) { progress.append(n); return true; }, 2);
        QCOMPARE(done, 3);
        QCOMPARE(progress.last(), 3);
        QCOMPARE(Privacy::countOlderThan(conn(), limit), 0);

        QCOMPARE(select(u"SELECT CPF FROM VISITANTES WHERE CPF NOT STARTING WITH 'ANON-' ORDER BY CPF"_s),
                 (QList<QStringList>{{u"BEDGE"_s}, {u"CNEW"_s}, {u"EINSIDE"_s}}));
        QCOMPARE(select(u"SELECT COUNT(*), COUNT(DISTINCT CPF) FROM VISITANTES WHERE NOME = 'ANONIMIZADO' "_s
                        u"AND EMPRESA IS NULL AND FOTO IS NULL AND CPF STARTING WITH 'ANON-'"_s),
                 (QList<QStringList>{{u"4"_s, u"4"_s}}));
        // Every visit of an anonymised visitor went with it.
        QCOMPARE(select(u"SELECT COUNT(*) FROM VISITAS WHERE CPF IN ('AOLD', 'FOLD')"_s),
                 QList<QStringList>{{u"0"_s}});
        QCOMPARE(select(u"SELECT COUNT(*) FROM VISITAS V JOIN VISITANTES P ON P.CPF = V.CPF "_s
                        u"WHERE P.NOME = 'ANONIMIZADO'"_s),
                 QList<QStringList>{{u"3"_s}});
        QCOMPARE(select(u"SELECT OPERACAO, ESTACAO, PSEUDONIMO, QUANTIDADE FROM AUDITORIA_PRIVACIDADE "_s
                        u"ORDER BY ID"_s),
                 (QList<QStringList>{{u"ANONIMIZACAO"_s, u"PORTARIA NORTE"_s, u"ANON-1"_s, u"0"_s},
                                     {u"RETENCAO"_s, u"PORTARIA NORTE"_s, u"<null>"_s, u"3"_s}}));
    }

    void aCancelledRunKeepsWhatItDidAndTheNextRunFinishes()
    {
        start();
        const QDate limit = Privacy::retentionLimit(conn(), 12);
        for (int i = 0; i < 7; ++i) {
            const QString cpf = u"%1"_s.arg(1000 + i);
            visitor(cpf, u"VISITANTE %1"_s.arg(i));
            visit(cpf, limit.addDays(-10 - i), 10 + i);
        }
        QCOMPARE(Privacy::countOlderThan(conn(), limit), 7);

        // Cancelled after the first batch of three.
        int calls = 0;
        QCOMPARE(Privacy::runRetention(conn(), limit, u"PORTARIA"_s, [&](int) { return ++calls < 1; }, 3), 3);
        QCOMPARE(calls, 1);
        QCOMPARE(Privacy::countOlderThan(conn(), limit), 4);
        QCOMPARE(select(u"SELECT COUNT(*) FROM VISITANTES WHERE NOME = 'ANONIMIZADO'"_s),
                 QList<QStringList>{{u"3"_s}});

        QCOMPARE(Privacy::runRetention(conn(), limit, u"PORTARIA"_s, {}, 3), 4);
        QCOMPARE(Privacy::countOlderThan(conn(), limit), 0);
        QCOMPARE(select(u"SELECT OPERACAO, QUANTIDADE FROM AUDITORIA_PRIVACIDADE ORDER BY ID"_s),
                 (QList<QStringList>{{u"RETENCAO"_s, u"3"_s}, {u"RETENCAO"_s, u"4"_s}}));
    }

    void aDatabaseOfAnOlderReleaseLacksThePrivacyObjects()
    {
        start(u"0004"_s);
        QVERIFY(!Privacy::objectsPresent(conn()));
        m_dm.reset();
        QString output;
        QVERIFY2(m_data->database().upgrade(&output), qPrintable(output));
        m_dm = std::make_unique<TDM>();
        QVERIFY(Privacy::objectsPresent(conn()));
    }
};

QTEST_MAIN(TestPrivacy)
#include "tst_privacy.moc"
