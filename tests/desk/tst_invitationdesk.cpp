// Visitors announced in advance, at the desk: what the lookup by document
// says of the invitations it finds, and the registration that uses one.
#include "../support/DeskFixture.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/Invitations.h"
#include "data/StoredProc.h"
#include "data/U_DM.h"
#include "desk/DeskStartup.h"
#include "desk/uFormPrincipal.h"
#include "ui/Jpeg.h"
#include "ui/PictureBox.h"

#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString expected = u"Visitante esperado: convite de SRA. CLARA - BLOCO A - APARTAMENTOS."_s;
const QString notFound = u"Visitante não encontrado com esse Documento.\n Cadastro como um novo Visitante."_s;

} // namespace

class TestInvitationDesk : public QObject
{
    Q_OBJECT

    DeskFixture m_desk;

    ModalAnswerer &answerer() { return *m_desk.answerer; }

    void start()
    {
        QFETCH_GLOBAL(int, access);
        m_desk.db = std::make_unique<TestDatabase>(TestDatabase::Access(access), true);
        QVERIFY2(m_desk.db->isValid(), qPrintable(m_desk.db->error()));
        QVERIFY(m_desk.start("NomePortaria=PORTARIA NORTE\r\n"));
        sql(u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. CLARA', 2)"_s);
    }

    void sql(const QString &statement)
    {
        FDConnection other;
        m_desk.db->configure(&other);
        FDQuery q(&other, {statement});
        q.execute();
    }

    QList<QStringList> rows(const QString &statement)
    {
        FDConnection other;
        m_desk.db->configure(&other);
        return TestDatabase::rows(&other, {statement});
    }

    static QTime serverNow()
    {
        DM->SP_DataHora_Server->execProc();
        return DM->SP_DataHora_Server->param(u"HORA"_s).toTime();
    }

    void lookUp(const QString &document)
    {
        FormPrincipal->txtDocto->setText(document);
        FormPrincipal->btnLocalizar->click();
    }

private slots:
    void initTestCase_data()
    {
        TestDatabase::addAccessRows();
    }

    void initTestCase()
    {
        DeskStartup::initialise(*qApp);
    }

    void cleanup()
    {
        m_desk.finish();
    }

    void lookupSaysWhatTheInvitationsAllow_data()
    {
        QTest::addColumn<bool>("onFile");
        QTest::addColumn<QString>("invitation");   // what differs from one good for today, all day
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("on file, holds") << true << u""_s << QStringList{expected};
        QTest::newRow("not on file, holds") << false << u""_s << QStringList{expected};
        QTest::newRow("not on file, out of its hours") << false << u"hours"_s
                                                       << QStringList{notFound, u"<hours>"_s};
        QTest::newRow("on file, out of its period") << true << u"period"_s << QStringList{u"<period>"_s};
        QTest::newRow("on file, not on this weekday") << true << u"weekday"_s << QStringList{u"<weekday>"_s};
        QTest::newRow("on file, cancelled") << true << u"cancelled"_s
                                            << QStringList{u"Convite cancelado pelo anfitrião."_s};
        QTest::newRow("on file, used up") << true << u"used"_s << QStringList{u"Convite já utilizado."_s};
        QTest::newRow("a restriction wins") << true << u"restricted"_s
                                            << QStringList{u"ATENÇÃO - Visitante com restrição de acesso:\nbriga"_s};
        QTest::newRow("an older one that holds wins") << true << u"older holds"_s << QStringList{expected};
    }

    void lookupSaysWhatTheInvitationsAllow()
    {
        QFETCH(bool, onFile);
        QFETCH(QString, invitation);
        QFETCH(QStringList, boxes);
        start();
        if (onFile)
            DeskFixture::storeVisitor(u"12345678909"_s, u"JOÃO DE CADASTRO"_s, Jpeg::encode(QImage(8, 8, QImage::Format_RGB888), 90));
        const QDate today = QDate::currentDate();
        const QTime now = serverNow();
        QString columns = u"ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, ENTRADAS"_s;
        QString values = u"1, 2, 'JOÃO CONVIDADO', '12345678909', CURRENT_DATE - 1, CURRENT_DATE + 1, 1"_s;
        if (invitation == u"hours"_s) {
            const QTime from = now.addSecs(3600), to = now.addSecs(7200);
            columns += u", HORA_INICIO, HORA_FIM"_s;
            values += u", '%1', '%2'"_s.arg(from.toString(u"HH:mm:00"_s), to.toString(u"HH:mm:00"_s));
            boxes.last() = u"Convite fora do horário: válido das %1 às %2."_s.arg(from.toString(u"HH:mm"_s),
                                                                                   to.toString(u"HH:mm"_s));
        } else if (invitation == u"period"_s) {
            values.replace(u"CURRENT_DATE - 1, CURRENT_DATE + 1"_s, u"CURRENT_DATE + 2, CURRENT_DATE + 5"_s);
            boxes.last() = u"Convite fora do período: válido de %1 a %2."_s.arg(
                today.addDays(2).toString(u"dd/MM/yyyy"_s), today.addDays(5).toString(u"dd/MM/yyyy"_s));
        } else if (invitation == u"weekday"_s) {
            QString days = u"SSSSSSS"_s;
            days[today.dayOfWeek() % 7] = u'N';
            columns += u", DIAS_SEMANA"_s;
            values += u", '%1'"_s.arg(days);
            boxes.last() = u"Convite não vale hoje (%1)."_s.arg(Invitations::weekdayName(today));
        } else if (invitation == u"cancelled"_s) {
            columns += u", SITUACAO"_s;
            values += u", 'CANCELADO'"_s;
        } else if (invitation == u"used"_s) {
            columns += u", ENTRADAS_USADAS"_s;
            values += u", 1"_s;
        } else if (invitation == u"restricted"_s) {
            m_desk.storeRestriction(u"12345678909"_s, u"briga"_s);
        }
        sql(u"INSERT INTO CONVITES (%1) VALUES (%2)"_s.arg(columns, values));
        if (invitation == u"older holds"_s)
            sql(u"INSERT INTO CONVITES (%1, ENTRADAS_USADAS, CRIADO_EM) VALUES (%2, 1, CURRENT_TIMESTAMP + 1)"_s
                    .arg(columns, values));

        lookUp(u"123.456.789-09"_s);
        QCOMPARE(answerer().texts(), boxes);
        const bool holds = boxes.contains(expected);
        QCOMPARE(FormPrincipal->DBLookupComboBox_Localidades->keyValue().toInt() == 2, holds);
        QCOMPARE(FormPrincipal->txtPessoaVisitar->text() == u"SRA. CLARA"_s, holds);
        if (!onFile)
            QCOMPARE(FormPrincipal->txtNome->text(), holds ? u"JOÃO CONVIDADO"_s : QString());
        if (holds) {
            QCOMPARE(answerer().seen().last().caption, u"Information"_s);
        } else if (invitation != u"restricted"_s) {
            QCOMPARE(answerer().seen().last().caption, u"Warning"_s);
        }
    }

    // The invitation goes with the visit it let in: counted once; and a
    // visit whose invitation another desk used up meanwhile is stored
    // without it, and said so after the success box.
    void gravarUsesTheInvitation()
    {
        start();
        DeskFixture::storeVisitor(u"12345678909"_s, u"JOÃO DE CADASTRO"_s,
                                  Jpeg::encode(QImage(8, 8, QImage::Format_RGB888), 90));
        sql(u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, ENTRADAS) "_s
            u"VALUES (1, 2, 'JOÃO CONVIDADO', '12345678909', CURRENT_DATE, CURRENT_DATE, 1)"_s);
        lookUp(u"12345678909"_s);
        QCOMPARE(answerer().texts(), QStringList{expected});
        answerer().clear();
        FormPrincipal->btnGravar->click();
        QCOMPARE(answerer().texts(), QStringList{u"Visita Registrado com sucesso !!!"_s});
        QCOMPARE(rows(u"SELECT ENTRADAS_USADAS FROM CONVITES"_s), QList<QStringList>{{u"1"_s}});
        QCOMPARE(rows(u"SELECT V.VISITADO, V.ID_LOCAL_VISITADO, U.PORTARIA FROM VISITAS V JOIN CONVITES_USOS U "_s
                      u"ON U.CPF = V.CPF AND U.DATA_VISITA = V.DATA_VISITA AND U.HORA_VISITA = V.HORA_VISITA"_s),
                 (QList<QStringList>{{u"SRA. CLARA"_s, u"2"_s, u"PORTARIA NORTE"_s}}));

        // Another invitation, used up by another desk between lookup and Gravar.
        sql(u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, ENTRADAS) "_s
            u"VALUES (1, 2, 'JOÃO CONVIDADO', '12345678909', CURRENT_DATE, CURRENT_DATE, 1)"_s);
        answerer().clear();
        lookUp(u"12345678909"_s);
        QCOMPARE(answerer().texts(), QStringList{expected});
        sql(u"UPDATE CONVITES SET ENTRADAS_USADAS = 1 WHERE ENTRADAS_USADAS = 0"_s);
        answerer().clear();
        FormPrincipal->txtCracha->clear();
        FormPrincipal->btnGravar->click();
        QCOMPARE(answerer().texts(), (QStringList{u"Visita Registrado com sucesso !!!"_s,
                                                  u"Visita registrada sem convite: Convite já utilizado."_s}));
        QCOMPARE(rows(u"SELECT COUNT(*) FROM VISITAS"_s), QList<QStringList>{{u"2"_s}});
        QCOMPARE(rows(u"SELECT COUNT(*) FROM CONVITES_USOS"_s), QList<QStringList>{{u"1"_s}});

        // Cleared: the next visit of the same person carries no invitation.
        answerer().clear();
        FormPrincipal->txtDocto->setText(u"12345678909"_s);
        FormPrincipal->txtCracha->clear();
        FormPrincipal->imgFotoCapturada->showStoredPhoto(Jpeg::encode(QImage(8, 8, QImage::Format_RGB888), 90));
        FormPrincipal->DBLookupComboBox_Localidades->setKeyValue(2);
        FormPrincipal->btnGravar->click();
        QCOMPARE(answerer().texts(), QStringList{u"Visita Registrado com sucesso !!!"_s});
        QCOMPARE(rows(u"SELECT COUNT(*) FROM CONVITES_USOS"_s), QList<QStringList>{{u"1"_s}});
    }
};

QTEST_MAIN(TestInvitationDesk)
#include "tst_invitationdesk.moc"
