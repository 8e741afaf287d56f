// The utility's privacy tab on a real database: one person's data found,
// exported (with the e-mails about a guest and the requests that a host let
// the person in) and anonymised, the retention run (old e-mails and release
// requests included), and databases without the privacy objects, without
// the e-mail or without the release requests.
#include "../support/UtilFixture.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/RetentionRun.h"
#include "ui/Jpeg.h"
#include "util/uPrincipal.h"
#include "util/uPrivacidade.h"
#include "util/uRestricoes.h"

#include <QProgressBar>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSpinBox>
#include <QtTest>

using namespace Qt::StringLiterals;

// Each test calls start(), seeds rows with sql(), presses the tab's own buttons, and then checks
// three places: the message boxes recorded by m_answerer, the tables read back through rows(), and
// the text of the exported PDF. Answers for a question or a file dialog are set before the click
// that brings it up. Messages that come from work on another thread are awaited with the QTRY
// macros, which keep the event loop running. clear() before a step lets the test compare the whole
// list of messages.
class TestUtilPrivacidade : public QObject, public UtilFixture
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function, and before each row of a data-driven one. The
    // tests count on generated ids starting afresh: they refer to the first host as 1 and expect
    // the first pseudonym to be ANON-1.
    void init() { initFixture(); }
    void cleanup() { cleanupFixture(); }

    // One person goes through the whole path: an unknown document, a successful search, the
    // export, a refused and then a confirmed anonymisation, and a last search that must come back
    // empty. The steps share one database, so the audit rows add up from one to the next.
    void privacyTabFindsExportsAndAnonymisesAPerson()
    {
        start();
        QImage picture(120, 160, QImage::Format_RGB32);
        picture.fill(QColor(30, 140, 200));
        // The photo has to be bound as a parameter, so this row goes in through a query of its
        // own, on a second connection to the same test database.
        FDConnection other;
        m_data->database().configure(&other);
        // The document is stored as bare digits, while the search below types it with dots and a
        // dash. The integration date and the type code are set so that their display forms can be
        // checked too.
        FDQuery visitor(&other, {u"INSERT INTO VISITANTES (CPF, NOME, EMPRESA, TELEFONE, RG, ID_LOCAL_VISITADO, "_s
                                 u"VISITADO, FOTO, OBS, TIPO, VECTO_INTEGRACAO) VALUES ('12345678900', "_s
                                 u"'JURANDIR QUITÉRIO', 'VIDRAÇARIA ÔMEGA', '(11) 4002-8922', 'MG1234567', 2, "_s
                                 u"'SRA. LIMA', :FOTO, 'ENTREGA DE VIDROS', 1, '2027-03-31')"_s});
        // A real encoded picture is needed, because the tab has to show it and the PDF is expected
        // to contain one image.
        visitor.setParam(u"FOTO"_s, Jpeg::encode(picture));
        visitor.execute();
        // The older visit is inserted first, so a list that shows the newest first cannot owe its
        // order to the order of insertion. Both badges are closed; an open one would block the
        // anonymisation later on.
        sql({u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, VISITADO, DATA_VISITA, HORA_VISITA, CRACHA, "_s
             u"SITUACAO_CRACHA, HORA_SAIDA, PORTARIA, LIBERADO_POR) VALUES ('12345678900', 2, 'SRA. LIMA', "_s
             u"'2026-05-04', '09:15:00', 31, 'FECHADO', '10:02:44', 'PORTARIA NORTE', 'ZELADOR')"_s,
             u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, VISITADO, DATA_VISITA, HORA_VISITA, CRACHA, "_s
             u"SITUACAO_CRACHA, HORA_SAIDA, PORTARIA, LIBERADO_POR) VALUES ('12345678900', 1, 'SR. DIAS', "_s
             u"'2026-08-21', '14:40:00', 7, 'FECHADO', '15:30:01', 'PORTARIA SUL', 'SÍNDICO')"_s});

        TFramePrivacidade *tab = privacyTab();
        QVERIFY(tab);
        // The position is fixed here as well as the caption: third tab, index 2.
        QCOMPARE(Form_Principal->PageControl1->indexOf(tab), 2);
        QCOMPARE(Form_Principal->PageControl1->tabText(2), u"Privacidade (LGPD)"_s);
        // With the privacy objects in the database, the notice about missing resources stays
        // hidden and searching is possible.
        QVERIFY(!tab->lblSemRecursos->isVisible());
        QVERIFY(tab->btnLocalizarTitular->isEnabled());
        QVERIFY(!tab->btnExportarTitular->isEnabled());   // nobody found yet
        QVERIFY(!tab->btnAnonimizarTitular->isEnabled());
        // The period runs from 1 to 120 months and starts at 24. The retention tests below rely on
        // that start value: their expected messages say 24 months without setting it first.
        QCOMPARE(tab->spnMeses->minimum(), 1);
        QCOMPARE(tab->spnMeses->maximum(), 120);
        QCOMPARE(tab->spnMeses->value(), 24);

        // A document that nobody has gives an information message, not an error, and must leave
        // the export button off.
        type(tab->txtTitular, u"999.999"_s);
        QTest::mouseClick(tab->btnLocalizarTitular, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Nenhum dado encontrado para este documento."_s});
        QCOMPARE(m_answerer->seen().first().caption, u"Information"_s);
        QVERIFY(!tab->btnExportarTitular->isEnabled());

        // Typed with punctuation, found as the desk stores it; visits newest first.
        m_answerer->clear();
        type(tab->txtTitular, u"123.456.789-00"_s);
        QTest::mouseClick(tab->btnLocalizarTitular, Qt::LeftButton);
        // A successful search is silent: the result shows in the labels and the grid, so an empty
        // message list is what tells it from the failed one above.
        QCOMPARE(m_answerer->texts(), QStringList());
        QCOMPARE(tab->lblNomeTitular->text(), u"Nome: JURANDIR QUITÉRIO"_s);
        QCOMPARE(tab->lblEmpresaTitular->text(), u"Empresa: VIDRAÇARIA ÔMEGA"_s);
        // The stored code 1 is shown with its description, and the stored date 2027-03-31 in
        // day/month/year form.
        QCOMPARE(tab->lblTipoTitular->text(), u"Tipo: 1 - Prestador(a)"_s);
        QCOMPARE(tab->lblVectoTitular->text(), u"Data Limite de Integração: 31/03/2027"_s);
        QVERIFY(!tab->imgFotoTitular->picture().isEmpty());
        QCOMPARE(tab->gridVisitasTitular->model()->rowCount(), 2);
        // Row 0 is the visit of August, inserted last. The place comes out by name although the
        // visit stores only its number, 1.
        QCOMPARE(gridTexts(tab->gridVisitasTitular, 0),
                 (QStringList{u"21/08/2026"_s, u"14:40:00"_s, u"ADMINISTRAÇÃO"_s, u"SR. DIAS"_s, u"PORTARIA SUL"_s,
                              u"7"_s, u"FECHADO"_s, u"15:30:01"_s}));
        // The visit of May, inserted first, comes second.
        QCOMPARE(gridTexts(tab->gridVisitasTitular, 1).first(), u"04/05/2026"_s);

        // Export: everything stored, the photo, the server's time of issue.
        const QString pdf = m_data->database().folder() + u"/titular.pdf"_s;
        // The path must be set before the click, because the file dialog is answered while the
        // click is still being handled.
        m_answerer->chooseFile(pdf);
        QTest::mouseClick(tab->btnExportarTitular, Qt::LeftButton);
        QCOMPARE(m_answerer->texts().last(), u"Dados exportados para %1."_s.arg(pdf));
        const QString text = pdfText(pdf);
        // The list takes values from both visits and from the visitor's record, including some
        // that the grid does not show, such as who released each entry and the telephone. On
        // failure the whole text of the PDF is printed with the missing value.
        for (const QString &expected :
             {u"Dados Pessoais do Titular"_s, u"12345678900"_s, u"JURANDIR QUITÉRIO"_s, u"VIDRAÇARIA ÔMEGA"_s,
              u"(11) 4002-8922"_s, u"MG1234567"_s, u"SRA. LIMA"_s, u"ENTREGA DE VIDROS"_s, u"1 - Prestador(a)"_s,
              u"31/03/2027"_s, u"21/08/2026"_s, u"14:40:00"_s, u"15:30:01"_s, u"PORTARIA SUL"_s, u"SÍNDICO"_s,
              u"04/05/2026"_s, u"10:02:44"_s, u"PORTARIA NORTE"_s, u"ZELADOR"_s, u"31"_s, u"ADMINISTRAÇÃO"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u"\n"_s + text));
        // Both dates are known to be present by now, so comparing their positions really tests the
        // order.
        QVERIFY2(text.indexOf(u"21/08/2026"_s) < text.indexOf(u"04/05/2026"_s), qPrintable(text));
        // The time of issue cannot be known beforehand, so it is captured from the text and
        // compared with the clock instead of with a fixed value.
        const QRegularExpression issued(u"Emitido em (\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d)"_s);
        const QRegularExpressionMatch when = issued.match(text);
        QVERIFY2(when.hasMatch(), qPrintable(text));
        const QDateTime emitted = QDateTime::fromString(when.captured(1), u"dd/MM/yyyy HH:mm:ss"_s);
        // The difference may go either way, since the time in the PDF and the clock read here are
        // separate readings; two minutes leave room for a slow run.
        QVERIFY(qAbs(emitted.secsTo(QDateTime::currentDateTime())) < 120);
        // The visitor's photo is the one picture expected in the document.
        QCOMPARE(pdfImages(pdf), 1);
        // An export leaves one audit row. Its quantity, 2, matches the two visits, and its
        // pseudonym is null because the person has not been given one.
        QCOMPARE(rows(u"SELECT OPERACAO, ESTACAO, PSEUDONIMO, QUANTIDADE FROM AUDITORIA_PRIVACIDADE"_s),
                 (QList<QStringList>{{u"EXPORTACAO"_s, u"PORTARIA LESTE"_s, u"<null>"_s, u"2"_s}}));

        // Anonimizar: asked first; No changes nothing.
        m_answerer->clear();
        // The answer is set before the click, since the question is shown and answered within it.
        m_answerer->answerWith(QMessageBox::No);
        QTest::mouseClick(tab->btnAnonimizarTitular, Qt::LeftButton);
        // The person has a visitor record, so the question uses the name. A guest without such a
        // record is asked about by document instead, as a later test shows.
        QCOMPARE(m_answerer->texts(),
                 QStringList{u"Anonimizar definitivamente os dados de JURANDIR QUITÉRIO?\n"_s
                             u"Esta operação não pode ser desfeita."_s});
        QCOMPARE(m_answerer->seen().first().caption, u"Confirm"_s);
        // The row is still found under the real document, so refusing has not replaced the key.
        QCOMPARE(rows(u"SELECT COUNT(*) FROM VISITANTES WHERE CPF = '12345678900'"_s),
                 QList<QStringList>{{u"1"_s}});
        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::Yes);
        QTest::mouseClick(tab->btnAnonimizarTitular, Qt::LeftButton);
        // The second part of the message is taken from the tab's own function, so these tests do
        // not repeat its wording.
        QCOMPARE(m_answerer->texts().last(), u"Dados anonimizados.\n"_s + TFramePrivacidade::vestigiosMessage());
        QCOMPARE(m_answerer->seen().last().caption, u"Information"_s);
        // The row is looked up by the visited place, because its document has just been replaced.
        // It survives with a pseudonym as its key and a fixed name, while the company and the
        // photo become null.
        QCOMPARE(rows(u"SELECT CPF, NOME, EMPRESA, FOTO FROM VISITANTES WHERE ID_LOCAL_VISITADO = 2"_s),
                 (QList<QStringList>{{u"ANON-1"_s, u"ANONIMIZADO"_s, u"<null>"_s, u"<null>"_s}}));
        // The visits are kept and moved to the same pseudonym, so the history still belongs to one
        // visitor. A new key on the visitor alone would leave them pointing at the old document.
        QCOMPARE(rows(u"SELECT COUNT(*) FROM VISITAS WHERE CPF = 'ANON-1'"_s), QList<QStringList>{{u"2"_s}});
        // Once anonymised, the person is no longer a valid target, so the button goes off and the
        // same data cannot be submitted twice.
        QVERIFY(!tab->btnAnonimizarTitular->isEnabled());
        // The audit grid has been refreshed without reopening the tab: the export and the
        // anonymisation, newest first.
        QCOMPARE(tab->gridAuditoria->model()->rowCount(), 2);
        // The first column is left out of the comparison. The rest are station, operation,
        // pseudonym, quantity and a last column that stays empty here; the retention tests expect
        // the number of deleted invitations in it.
        QCOMPARE(gridTexts(tab->gridAuditoria, 0).mid(1),
                 (QStringList{u"PORTARIA LESTE"_s, u"ANONIMIZACAO"_s, u"ANON-1"_s, u"2"_s, QString()}));
        // The export's null pseudonym appears as an empty cell in the grid, whereas rows() writes
        // it as <null>.
        QCOMPARE(gridTexts(tab->gridAuditoria, 1).mid(1),
                 (QStringList{u"PORTARIA LESTE"_s, u"EXPORTACAO"_s, QString(), u"2"_s, QString()}));

        // The old document is found no more.
        m_answerer->clear();
        type(tab->txtTitular, u"12345678900"_s);
        QTest::mouseClick(tab->btnLocalizarTitular, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Nenhum dado encontrado para este documento."_s});
    }

    // An open badge overrules the confirmation: the answer given is Yes, and still nothing may
    // change, since the open visit has yet to be closed under the real document.
    void aPersonInsideIsNotAnonymised()
    {
        start();
        // The open badge state is what matters in this row; the person in the first test, whose
        // badges were all closed, could be anonymised.
        sql({u"INSERT INTO VISITANTES (CPF, NOME, ID_LOCAL_VISITADO) VALUES ('4455', 'ROSA AMARAL', 1)"_s,
             u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, CRACHA, SITUACAO_CRACHA) "_s
             u"VALUES ('4455', 1, CURRENT_DATE, 17, 'ABERTO')"_s});
        TFramePrivacidade *tab = privacyTab();
        type(tab->txtTitular, u"4455"_s);
        QTest::mouseClick(tab->btnLocalizarTitular, Qt::LeftButton);
        m_answerer->answerWith(QMessageBox::Yes);
        QTest::mouseClick(tab->btnAnonimizarTitular, Qt::LeftButton);
        // The warning names the badge, 17, so that the operator knows which one to close first.
        QCOMPARE(m_answerer->texts().last(), u"O visitante está no local (crachá 17 em aberto).\n"_s
                                             u"Dê baixa no crachá antes de anonimizar."_s);
        QCOMPARE(m_answerer->seen().last().caption, u"Warning"_s);
        // The refusal comes before any write: the visitor keeps document and name, and no audit
        // row is left for an operation that did not happen.
        QCOMPARE(rows(u"SELECT CPF, NOME FROM VISITANTES"_s), (QList<QStringList>{{u"4455"_s, u"ROSA AMARAL"_s}}));
        QCOMPARE(rows(u"SELECT COUNT(*) FROM AUDITORIA_PRIVACIDADE"_s), QList<QStringList>{{u"0"_s}});
    }

    // 2,500 visitors older than the period, one seen lately, one old with a
    // badge out; the run goes in batches of 1,000 on a thread of its own.
    void retentionIsSimulatedRunCancelledAndFinished()
    {
        start();
        // N yields 0 to 49, and joining it with itself gives A.I * 50 + B.I, from 0 to 49 * 50 +
        // 49 = 2499, hence 2,500 visitors. The join also keeps the recursion shallow, as Firebird
        // limits its depth. The order of the statements matters: the old visits are copied from
        // all visitors present at that moment, so the recent one and the one still inside must be
        // added afterwards with visits of their own.
        sql({u"INSERT INTO VISITANTES (CPF, NOME, ID_LOCAL_VISITADO) "_s
             u"WITH RECURSIVE N AS (SELECT 0 AS I FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N WHERE I < 49) "_s
             u"SELECT 'V' || (A.I * 50 + B.I), 'VISITANTE ' || (A.I * 50 + B.I), 1 FROM N A CROSS JOIN N B"_s,
             u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, CRACHA, SITUACAO_CRACHA) "_s
             u"SELECT CPF, 1, DATEADD(-30 MONTH TO CURRENT_DATE), 0, 'FECHADO' FROM VISITANTES"_s,
             u"INSERT INTO VISITANTES (CPF, NOME, ID_LOCAL_VISITADO) VALUES ('RECENTE', 'RECENTE', 1)"_s,
             u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, CRACHA, SITUACAO_CRACHA) "_s
             u"VALUES ('RECENTE', 1, DATEADD(-2 MONTH TO CURRENT_DATE), 0, 'FECHADO')"_s,
             u"INSERT INTO VISITANTES (CPF, NOME, ID_LOCAL_VISITADO) VALUES ('DENTRO', 'DENTRO', 1)"_s,
             u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, CRACHA, SITUACAO_CRACHA) "_s
             u"VALUES ('DENTRO', 1, DATEADD(-40 MONTH TO CURRENT_DATE), 9, 'ABERTO')"_s});
        TFramePrivacidade *tab = privacyTab();
        // Counted on a thread of its own: the answer comes when it is done.
        QTest::mouseClick(tab->btnSimular, Qt::LeftButton);
        // The expected 2500 leaves out both extra visitors: one came two months ago, and the
        // other, last seen 40 months ago, has a badge open.
        QTRY_COMPARE(m_answerer->texts(), QStringList{u"2500 visitante(s) sem visitas há mais de 24 meses."_s});
        QCOMPARE(m_answerer->seen().first().caption, u"Information"_s);
        QVERIFY(!tab->retencaoEmAndamento());
        m_answerer->clear();
        // The period is taken from the field at each press. The visits are 30 months old, so at 50
        // months nobody qualifies and the count falls to 0.
        tab->spnMeses->setValue(50);
        QTest::mouseClick(tab->btnSimular, Qt::LeftButton);
        QTRY_COMPARE(m_answerer->texts(), QStringList{u"0 visitante(s) sem visitas há mais de 50 meses."_s});
        // Back to 24, because the runs below are meant to find the 2,500 again.
        tab->spnMeses->setValue(24);

        // Refused at the question: nothing happens.
        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::No);
        QTest::mouseClick(tab->btnRetencao, Qt::LeftButton);
        // The question opens with the same count that the simulation reports, so the operator
        // confirms a known number.
        const QString question = u"2500 visitante(s) sem visitas há mais de 24 meses.\n"_s
                                 u"Anonimizar definitivamente os dados deles?\nEsta operação não pode ser desfeita."_s;
        // The count is made before the question can be asked, so the question does not appear
        // within the click and has to be awaited.
        QTRY_COMPARE(m_answerer->texts(), QStringList{question});
        QCOMPARE(m_answerer->seen().first().caption, u"Confirm"_s);
        QTRY_VERIFY(!tab->retencaoEmAndamento());
        // Neither the two simulations nor the refused run leaves an audit row.
        QCOMPARE(rows(u"SELECT COUNT(*) FROM AUDITORIA_PRIVACIDADE"_s), QList<QStringList>{{u"0"_s}});

        // Cancelled while its first batch is under way: that batch is
        // finished and kept, and no other starts. The run is held after its
        // first batch until Cancelar has been pressed. The question is
        // answered inside the event loop, and the run starts as it returns.
        QSemaphore firstBatchDone, cancelPressed;
        // The hook blocks the run at 1000 visitors and at no other number. Without the pause, the
        // remaining batches could be finished before the cancel button is pressed, and the result
        // would depend on timing.
        RetentionRun::setBatchHook([&](int done) {
            if (done == 1000) {
                firstBatchDone.release();
                cancelPressed.acquire();
            }
        });
        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::Yes);
        QTest::mouseClick(tab->btnRetencao, Qt::LeftButton);
        // The run counts as under way from the click itself, while the visitors are still being
        // counted and before the question is answered. That keeps a second run, or a search, from
        // being started in the meantime.
        QVERIFY(tab->retencaoEmAndamento());
        QVERIFY(!tab->btnRetencao->isEnabled());
        QVERIFY(!tab->btnLocalizarTitular->isEnabled());
        // Cancelling becomes possible only once the run has really begun, after the count and the
        // confirmation; waiting for the button also keeps the event loop going so that the
        // question can be answered.
        QTRY_VERIFY_WITH_TIMEOUT(tab->btnCancelarRetencao->isEnabled(), 60000);
        // The progress bar is scaled to the number counted for this run.
        QCOMPARE(tab->pbRetencao->maximum(), 2500);
        // This wait blocks the interface thread without handling events, so the first batch has to
        // finish without needing anything from that thread. After 60 seconds the test fails
        // instead of hanging.
        QVERIFY(firstBatchDone.tryAcquire(1, 60000));
        // The press must come before the release below. In the other order the run could begin its
        // second batch before it learned of the cancellation.
        QTest::mouseClick(tab->btnCancelarRetencao, Qt::LeftButton);
        cancelPressed.release();
        // One press is enough: the button goes off at once, while the run is still winding up.
        QVERIFY(!tab->btnCancelarRetencao->isEnabled());
        // The other tabs answer while it runs.
        Form_Principal->PageControl1->setCurrentIndex(0);
        QCOMPARE(shown().first(), u"1 ADMINISTRAÇÃO"_s);
        Form_Principal->PageControl1->setCurrentWidget(tab);
        QTRY_VERIFY_WITH_TIMEOUT(!tab->retencaoEmAndamento(), 60000);
        // The hook has to go before the next run. That run also reaches 1000, and would then wait
        // for a second release of cancelPressed that never comes.
        RetentionRun::setBatchHook({});
        // An interrupted run reports what it kept: one batch of 1000, out of the 2500 counted.
        QCOMPARE(m_answerer->texts().last(), u"Retenção interrompida: 1000 visitante(s) anonimizado(s).\n"_s
                                                 + TFramePrivacidade::vestigiosMessage());
        QCOMPARE(tab->pbRetencao->value(), 1000);
        QVERIFY(tab->btnRetencao->isEnabled());
        // The database agrees with the message, so the finished batch was not rolled back by the
        // cancellation.
        QCOMPARE(rows(u"SELECT COUNT(*) FROM VISITANTES WHERE NOME = 'ANONIMIZADO'"_s),
                 QList<QStringList>{{u"1000"_s}});

        // The next run does the rest; one audit row per run.
        m_answerer->clear();
        // Of the 2500, 1000 are already anonymised and must not be counted again, which leaves
        // 1500.
        QTest::mouseClick(tab->btnRetencao, Qt::LeftButton);
        // Two messages are expected, the question and the result; the second one marks the end of
        // the run.
        QTRY_VERIFY_WITH_TIMEOUT(m_answerer->texts().size() == 2, 60000);
        QCOMPARE(m_answerer->texts().last(),
                 u"1500 visitante(s) anonimizado(s).\n"_s + TFramePrivacidade::vestigiosMessage());
        // The bar counts this run alone and does not carry on from the 1000 of the run before.
        QCOMPARE(tab->pbRetencao->value(), 1500);
        // Two visitors keep their names: one was seen within the period, and the other is past it
        // but protected by the open badge 9.
        QCOMPARE(rows(u"SELECT CPF FROM VISITANTES WHERE NOME <> 'ANONIMIZADO' ORDER BY CPF"_s),
                 (QList<QStringList>{{u"DENTRO"_s}, {u"RECENTE"_s}}));
        // The cancelled run is audited as well, with the number it really did, so the two rows add
        // up to 2500.
        QCOMPARE(rows(u"SELECT OPERACAO, QUANTIDADE FROM AUDITORIA_PRIVACIDADE ORDER BY ID"_s),
                 (QList<QStringList>{{u"RETENCAO"_s, u"1000"_s}, {u"RETENCAO"_s, u"1500"_s}}));
        QCOMPARE(tab->gridAuditoria->model()->rowCount(), 2);
        // A run covers many people, so the pseudonym stays empty. The final 0 is the number of
        // invitations deleted.
        QCOMPARE(gridTexts(tab->gridAuditoria, 0).mid(2),
                 (QStringList{u"RETENCAO"_s, QString(), u"1500"_s, u"0"_s}));
    }

    // A guest announced and never come is known only by invitations: found,
    // exported with them, and anonymised.
    void aGuestKnownOnlyByInvitationsIsFoundExportedAndAnonymised()
    {
        start();
        // The new host gets id 1, which both invitations refer to. They are made to differ: one
        // has weekdays, hours and unlimited entries with three used, the other leaves days and
        // hours at their defaults, allows two entries and is cancelled.
        sql({u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. CLARA', 2)"_s,
             u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, DIAS_SEMANA, "_s
             u"HORA_INICIO, HORA_FIM, ENTRADAS, ENTRADAS_USADAS, SITUACAO, OBS, CRIADO_POR) VALUES (1, 2, "_s
             u"'TEODORO MACIEL', '55566677788', '2026-11-02', '2026-11-27', 'NSNSNNN', '08:30', '11:00', 0, 3, "_s
             u"'ATIVO', 'AULAS DE PIANO', 'PORTARIA NORTE')"_s,
             u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, ENTRADAS, "_s
             u"SITUACAO, CRIADO_POR) VALUES (1, 2, 'TEODORO MACIEL', '55566677788', '2026-12-01', '2026-12-01', 2, "_s
             u"'CANCELADO', 'WEB')"_s});
        TFramePrivacidade *tab = privacyTab();
        type(tab->txtTitular, u"555.666.777-88"_s);
        QTest::mouseClick(tab->btnLocalizarTitular, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList());
        // Having no visitor record is not the same as not being found: the label says so, and the
        // two invitations are enough to allow the export.
        QCOMPARE(tab->lblNomeTitular->text(), u"Nome: (sem cadastro de visitante)"_s);
        QCOMPARE(tab->lblConvitesTitular->text(), u"Convites: 2"_s);
        QVERIFY(tab->btnExportarTitular->isEnabled());

        const QString pdf = m_data->database().folder() + u"/convidado.pdf"_s;
        m_answerer->chooseFile(pdf);
        QTest::mouseClick(tab->btnExportarTitular, Qt::LeftButton);
        const QString text = pdfText(pdf);
        for (const QString &expected :
             {u"Convites, do mais recente ao mais antigo"_s, u"TEODORO MACIEL"_s, u"55566677788"_s,
              u"02/11/2026"_s, u"27/11/2026"_s, u"08:30 - 11:00"_s, u"seg qua"_s, u"3/-"_s, u"AULAS DE PIANO"_s,
              u"SRA. CLARA"_s, u"PORTARIA NORTE"_s, u"CANCELADO"_s, u"01/12/2026"_s, u"Dia todo"_s, u"todos"_s,
              u"0/2"_s, u"WEB"_s, u"Nenhum cadastro de visitante com este documento."_s,
              u"Nenhuma visita com este documento."_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u"\n"_s + text));
        // Newest first.
        QVERIFY2(text.indexOf(u"01/12/2026"_s) < text.indexOf(u"02/11/2026"_s), qPrintable(text));

        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::Yes);
        QTest::mouseClick(tab->btnAnonimizarTitular, Qt::LeftButton);
        QCOMPARE(m_answerer->texts().last(), u"Dados anonimizados.\n"_s + TFramePrivacidade::vestigiosMessage());
        // DISTINCT reduces both invitations to a single row, which shows that the cancelled one
        // was changed too and that they share one pseudonym.
        QCOMPARE(rows(u"SELECT DISTINCT NOME, CPF FROM CONVITES"_s),
                 (QList<QStringList>{{u"ANONIMIZADO"_s, u"ANON-1"_s}}));
    }

    // A guest's export lists the address given on the invitations and every
    // e-mail of those invitations, newest first: to whom, what kind, when,
    // how it went. Other guests' e-mails and the hosts' own are not the
    // guest's. Anonymised, the guest's address is nowhere.
    void aGuestsEmailsAreExportedAndTheAddressForgotten()
    {
        start();
        // The invitations get ids 1 (the guest) and 2 (someone else). The four e-mails are one to
        // the guest and one to the host about invitation 1, one about invitation 2, and one tied
        // to no invitation. The first two belong in the export, although one of them was sent to
        // the host: the invitation decides, not the address.
        sql({u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE, EMAIL, EMAIL_CONFIRMADO, AVISAR_CHEGADA) "_s
             u"VALUES ('SRA. CLARA', 2, 'clara@predio.exemplo', 'S', 'S')"_s,
             u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, ENTRADAS, "_s
             u"EMAIL) VALUES (1, 2, 'TEODORO MACIEL', '55566677788', '2026-11-02', '2026-11-02', 1, "_s
             u"'teodoro@fora.exemplo')"_s,
             u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, ENTRADAS, "_s
             u"EMAIL) VALUES (1, 2, 'OUTRA PESSOA', '999', '2026-11-02', '2026-11-02', 1, 'outra@fora.exemplo')"_s,
             u"INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, TIPO, ID_ANFITRIAO, ID_CONVITE, CRIADO_EM, SITUACAO, "_s
             u"ENVIADO_EM) VALUES ('teodoro@fora.exemplo', 'Convite de SRA. CLARA', 'CONVITE', 1, 1, "_s
             u"'2026-10-30 10:00:00', 'ENVIADO', '2026-10-30 10:00:07')"_s,
             u"INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, CORPO, TIPO, ID_ANFITRIAO, ID_CONVITE, CRIADO_EM, "_s
             u"SITUACAO, ULTIMO_ERRO) VALUES ('clara@predio.exemplo', 'Seu convidado chegou: TEODORO MACIEL', "_s
             u"'Convidado: TEODORO MACIEL', 'CHEGADA', 1, 1, '2026-11-02 09:12:00', 'FALHOU', '552 Mailbox full')"_s,
             u"INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, TIPO, ID_ANFITRIAO, ID_CONVITE, CRIADO_EM, SITUACAO) "_s
             u"VALUES ('outra@fora.exemplo', 'Convite de SRA. CLARA', 'CONVITE', 1, 2, '2026-10-31 08:00:00', "_s
             u"'ENVIADO')"_s,
             u"INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, TIPO, ID_ANFITRIAO, CRIADO_EM, SITUACAO) "_s
             u"VALUES ('clara@predio.exemplo', 'Confirme seu e-mail', 'CONFIRMACAO', 1, '2026-10-01 07:00:00', "_s
             u"'ENVIADO')"_s});
        TFramePrivacidade *tab = privacyTab();
        type(tab->txtTitular, u"555.666.777-88"_s);
        QTest::mouseClick(tab->btnLocalizarTitular, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList());

        const QString pdf = m_data->database().folder() + u"/convidado.pdf"_s;
        m_answerer->chooseFile(pdf);
        QTest::mouseClick(tab->btnExportarTitular, Qt::LeftButton);
        // The file dialog, then the one message.
        QCOMPARE(m_answerer->texts().mid(1), QStringList{u"Dados exportados para %1."_s.arg(pdf)});
        const QString text = pdfText(pdf);
        // The stored kinds appear as words, CONVITE as "Convite" and CHEGADA as "Chegada". The
        // e-mail that was sent shows both its time of creation and, seven seconds later, its time
        // of sending.
        for (const QString &expected :
             {u"E-mails, do mais recente ao mais antigo"_s, u"E-mail: teodoro@fora.exemplo"_s,
              u"Para: teodoro@fora.exemplo"_s, u"Para: clara@predio.exemplo"_s, u"Tipo: Convite"_s, u"Tipo: Chegada"_s,
              u"Situação: ENVIADO"_s, u"Situação: FALHOU"_s, u"30/10/2026 10:00:00"_s, u"30/10/2026 10:00:07"_s,
              u"02/11/2026 09:12:00"_s, u"Seu convidado chegou: TEODORO MACIEL"_s, u"Convite de SRA. CLARA"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u"\n"_s + text));
        // These values come from the two e-mails that must stay out: the other guest's address and
        // date, and the kind and subject of the host's own confirmation.
        for (const QString &foreign :
             {u"outra@fora.exemplo"_s, u"31/10/2026"_s, u"Confirmação"_s, u"Confirme seu e-mail"_s})
            QVERIFY2(!text.contains(foreign), qPrintable(foreign + u"\n"_s + text));
        // The arrival notice of November comes before the invitation of October; the order follows
        // the time each e-mail was written.
        QVERIFY2(text.indexOf(u"02/11/2026 09:12:00"_s) < text.indexOf(u"30/10/2026 10:00:00"_s), qPrintable(text));

        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::Yes);
        QTest::mouseClick(tab->btnAnonimizarTitular, Qt::LeftButton);
        QCOMPARE(m_answerer->texts().last(), u"Dados anonimizados.\n"_s + TFramePrivacidade::vestigiosMessage());
        // The address is cleared on the guest's invitation only; the other guest's stays as it
        // was.
        QCOMPARE(rows(u"SELECT ID, EMAIL FROM CONVITES ORDER BY ID"_s),
                 (QList<QStringList>{{u"1"_s, u"<null>"_s}, {u"2"_s, u"outra@fora.exemplo"_s}}));
        // The guest's address is overwritten, while the host's, which is not the guest's data, is
        // kept. The subject is replaced in both, because the one sent to the host contains the
        // guest's name.
        QCOMPARE(
            rows(u"SELECT DESTINO, ASSUNTO FROM AVISOS_EMAIL WHERE ID_CONVITE = 1 ORDER BY ID"_s),
            (QList<QStringList>{{u"anonimizado"_s, u"ANONIMIZADO"_s}, {u"clara@predio.exemplo"_s, u"ANONIMIZADO"_s}}));
    }

    // Invitations ended more than 90 days ago go with a retention run, even
    // when no visitor is old enough; the run's audit row counts them.
    void retentionDeletesInvitationsLongPast()
    {
        start();
        // The limit is tested from both sides: an invitation that ended 91 days ago goes, one that
        // ended exactly 90 days ago stays. The end date is what counts, as the first one began 120
        // days ago.
        sql({u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. CLARA', 2)"_s,
             u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, DATA_INICIO, DATA_FIM, ENTRADAS) "_s
             u"VALUES (1, 2, 'VENCIDO', DATEADD(-120 DAY TO CURRENT_DATE), DATEADD(-91 DAY TO CURRENT_DATE), 1)"_s,
             u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, DATA_INICIO, DATA_FIM, ENTRADAS) "_s
             u"VALUES (1, 2, 'ANTIGO', '2024-01-01', '2024-01-01', 1)"_s,
             u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, DATA_INICIO, DATA_FIM, ENTRADAS) "_s
             u"VALUES (1, 2, 'GUARDADO', DATEADD(-90 DAY TO CURRENT_DATE), DATEADD(-90 DAY TO CURRENT_DATE), 1)"_s});
        TFramePrivacidade *tab = privacyTab();
        // The line about invitations is added only when there are some to delete; in the tests
        // without any, the message is the visitors' line alone.
        const QString counted = u"0 visitante(s) sem visitas há mais de 24 meses.\n"_s
                                u"2 convite(s) encerrado(s) há mais de 90 dias."_s;
        QTest::mouseClick(tab->btnSimular, Qt::LeftButton);
        QTRY_COMPARE(m_answerer->texts(), QStringList{counted});

        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::Yes);
        QTest::mouseClick(tab->btnRetencao, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_answerer->texts().size() == 2, 60000);
        // With no visitors to anonymise, the question speaks of deleting the invitations instead.
        // The result still begins with the 0 visitors and then gives the number deleted.
        QCOMPARE(m_answerer->texts(),
                 (QStringList{counted + u"\nApagar definitivamente esses convites?\nEsta operação não pode ser desfeita."_s,
                              u"0 visitante(s) anonimizado(s).\n2 convite(s) apagado(s).\n"_s
                                  + TFramePrivacidade::vestigiosMessage()}));
        // The result message can be up while the run is still closing, so the tables are read only
        // after it has ended.
        QTRY_VERIFY(!tab->retencaoEmAndamento());
        QCOMPARE(rows(u"SELECT NOME FROM CONVITES"_s), QList<QStringList>{{u"GUARDADO"_s}});
        // The quantity counts visitors, 0 here, and the last column the two invitations deleted.
        QCOMPARE(gridTexts(tab->gridAuditoria, 0).mid(2), (QStringList{u"RETENCAO"_s, QString(), u"0"_s, u"2"_s}));
    }

    // E-mails written more than 90 days ago go with a retention run, which
    // says how many before and after; a run with only those to delete still
    // runs.
    void retentionDeletesOldEmails_data()
    {
        // Each row gives the complete question and result, because the wording depends on what
        // there is to delete: a line for each kind with a count above zero, and a last sentence
        // naming just those kinds.
        QTest::addColumn<bool>("withInvitation");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("done");
        QTest::newRow("only e-mails")
            << false
            << u"0 visitante(s) sem visitas há mais de 24 meses.\n"_s
               u"2 e-mail(s) registrado(s) há mais de 90 dias.\n"_s
               u"Apagar definitivamente esses e-mails?\nEsta operação não pode ser desfeita."_s
            << u"0 visitante(s) anonimizado(s).\n2 e-mail(s) apagado(s).\n"_s;
        // With both kinds present, invitations are listed before e-mails, and the question joins
        // them in one sentence.
        QTest::newRow("e-mails and an invitation")
            << true
            << u"0 visitante(s) sem visitas há mais de 24 meses.\n"_s
               u"1 convite(s) encerrado(s) há mais de 90 dias.\n"_s
               u"2 e-mail(s) registrado(s) há mais de 90 dias.\n"_s
               u"Apagar definitivamente esses convites e e-mails?\nEsta operação não pode ser desfeita."_s
            << u"0 visitante(s) anonimizado(s).\n1 convite(s) apagado(s).\n2 e-mail(s) apagado(s).\n"_s;
    }

    void retentionDeletesOldEmails()
    {
        QFETCH(bool, withInvitation);
        QFETCH(QString, question);
        QFETCH(QString, done);
        start();
        // Only age decides: 89 days stays, while 91 days and three years go, whether the e-mail
        // was sent or had failed. None of them is tied to an invitation, so they cannot be
        // disappearing along with one.
        sql({u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE, EMAIL) VALUES ('SRA. CLARA', 2, 'clara@predio.exemplo')"_s,
             u"INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, TIPO, ID_ANFITRIAO, CRIADO_EM, SITUACAO) "_s
             u"VALUES ('clara@predio.exemplo', 'RECENTE', 'CONFIRMACAO', 1, DATEADD(-89 DAY TO CURRENT_TIMESTAMP), "_s
             u"'ENVIADO')"_s,
             u"INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, TIPO, ID_ANFITRIAO, CRIADO_EM, SITUACAO) "_s
             u"VALUES ('clara@predio.exemplo', 'VELHO', 'CONFIRMACAO', 1, DATEADD(-91 DAY TO CURRENT_TIMESTAMP), "_s
             u"'ENVIADO')"_s,
             u"INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, TIPO, ID_ANFITRIAO, CRIADO_EM, SITUACAO) "_s
             u"VALUES ('clara@predio.exemplo', 'MUITO VELHO', 'CHEGADA', 1, DATEADD(-3 YEAR TO CURRENT_TIMESTAMP), "_s
             u"'FALHOU')"_s});
        if (withInvitation)
            sql({u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, DATA_INICIO, DATA_FIM, ENTRADAS) "_s
                 u"VALUES (1, 2, 'VENCIDO', '2024-01-01', '2024-01-01', 1)"_s});
        TFramePrivacidade *tab = privacyTab();
        m_answerer->answerWith(QMessageBox::Yes);
        QTest::mouseClick(tab->btnRetencao, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_answerer->texts().size() == 2, 60000);
        // Comparing the whole list also shows that no other message came between the question and
        // the result.
        QCOMPARE(m_answerer->texts(), (QStringList{question, done + TFramePrivacidade::vestigiosMessage()}));
        QTRY_VERIFY(!tab->retencaoEmAndamento());
        QCOMPARE(rows(u"SELECT ASSUNTO FROM AVISOS_EMAIL"_s), QList<QStringList>{{u"RECENTE"_s}});
        // Zero in both cases: either no invitation was inserted, or the one that ended in 2024 was
        // deleted by the same run.
        QCOMPARE(rows(u"SELECT COUNT(*) FROM CONVITES"_s), QList<QStringList>{{u"0"_s}});
    }

    // Without the e-mail steps a guest is found, exported and anonymised,
    // and the retention run counted, as before: no e-mails section, no
    // error.
    void aDatabaseWithoutEmailExportsAndAnonymisesAsBefore_data()
    {
        // The value is the upgrade step before which the database stops. The two rows differ
        // because invitations may already have an address while there is still no table of
        // e-mails, and each state has to work.
        QTest::addColumn<QString>("beforeStep");
        QTest::newRow("no e-mail steps") << u"0048"_s;
        QTest::newRow("addresses but no outbox") << u"0051"_s;
    }

    void aDatabaseWithoutEmailExportsAndAnonymisesAsBefore()
    {
        QFETCH(QString, beforeStep);
        start(true, beforeStep);
        // The insert names no address column, since in the older of the two databases there is
        // none.
        sql({u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. CLARA', 2)"_s,
             u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, CPF, DATA_INICIO, DATA_FIM, ENTRADAS) "_s
             u"VALUES (1, 2, 'TEODORO MACIEL', '55566677788', '2026-11-02', '2026-11-02', 1)"_s});
        TFramePrivacidade *tab = privacyTab();
        type(tab->txtTitular, u"55566677788"_s);
        QTest::mouseClick(tab->btnLocalizarTitular, Qt::LeftButton);
        QCOMPARE(tab->lblConvitesTitular->text(), u"Convites: 1"_s);
        const QString pdf = m_data->database().folder() + u"/convidado.pdf"_s;
        m_answerer->chooseFile(pdf);
        QTest::mouseClick(tab->btnExportarTitular, Qt::LeftButton);
        // The file dialog, then the one message.
        QCOMPARE(m_answerer->texts().mid(1), QStringList{u"Dados exportados para %1."_s.arg(pdf)});
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(u"TEODORO MACIEL"_s), qPrintable(text));
        // This one fragment covers the section's heading, "E-mails", as well as the address
        // caption, "E-mail:".
        QVERIFY2(!text.contains(u"E-mail"_s), qPrintable(text));

        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::Yes);
        QTest::mouseClick(tab->btnAnonimizarTitular, Qt::LeftButton);
        // The guest has no visitor record, so the question falls back to the document as typed,
        // even though the invitation carries a name. Comparing the full list shows that the lack
        // of e-mail objects raised no error.
        QCOMPARE(m_answerer->texts(),
                 (QStringList{u"Anonimizar definitivamente os dados de 55566677788?\n"_s
                              u"Esta operação não pode ser desfeita."_s,
                              u"Dados anonimizados.\n"_s + TFramePrivacidade::vestigiosMessage()}));
        QCOMPARE(rows(u"SELECT NOME, CPF FROM CONVITES"_s), (QList<QStringList>{{u"ANONIMIZADO"_s, u"ANON-1"_s}}));

        m_answerer->clear();
        QTest::mouseClick(tab->btnSimular, Qt::LeftButton);
        // No line for e-mails or invitations: the first have no table to count, and the one
        // invitation is not past the limit.
        QTRY_COMPARE(m_answerer->texts(), QStringList{u"0 visitante(s) sem visitas há mais de 24 meses."_s});
    }

    // Someone the gatehouse asked a host about, refused and never let in, is
    // known only by those requests: found, exported with them (when asked,
    // where, whom, the answer and when it came, the person as the desk
    // described them), newest first, without anyone else's; anonymised with
    // the rest.
    void aPersonsReleaseRequestsAreExportedAndAnonymised()
    {
        start();
        // The hosts get ids 1 and 2. The first two requests share the searched document but differ
        // in name, gate, host and outcome, so each can be recognised in the PDF. The third belongs
        // to someone else and has its own values throughout, to reveal any mixing. The first
        // carries a photo so that its removal can be checked at the end.
        sql({u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. CLARA', 2)"_s,
             u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SR. DIAS', 1)"_s,
             u"INSERT INTO LIBERACOES (ID_ANFITRIAO, ID_LOCALIDADE, PORTARIA, NOME, CPF, EMPRESA, FOTO, PEDIDO_EM, "_s
             u"EXPIRA_EM, SITUACAO, RESPONDIDO_EM) VALUES (1, 2, 'PORTARIA NORTE', 'TEODORO MACIEL', '55566677788', "_s
             u"'PIANOS MACIEL', x'FFD8FFE0', '2026-11-02 09:10:00', '2026-11-02 09:12:00', 'RECUSADO', "_s
             u"'2026-11-02 09:11:05')"_s,
             u"INSERT INTO LIBERACOES (ID_ANFITRIAO, ID_LOCALIDADE, PORTARIA, NOME, CPF, PEDIDO_EM, EXPIRA_EM, "_s
             u"SITUACAO, RESPONDIDO_EM) VALUES (2, 1, 'PORTARIA SUL', 'TEODORO M.', '55566677788', "_s
             u"'2026-11-20 18:30:00', '2026-11-20 18:32:00', 'EXPIRADO', '2026-11-20 18:32:00')"_s,
             u"INSERT INTO LIBERACOES (ID_ANFITRIAO, ID_LOCALIDADE, PORTARIA, NOME, CPF, EMPRESA, PEDIDO_EM, "_s
             u"EXPIRA_EM, SITUACAO, RESPONDIDO_EM) VALUES (1, 2, 'PORTARIA LESTE', 'OUTRA PESSOA', '999', "_s
             u"'OUTRA EMPRESA', '2026-11-05 07:00:00', '2026-11-05 07:02:00', 'LIBERADO', '2026-11-05 07:00:40')"_s});
        TFramePrivacidade *tab = privacyTab();
        type(tab->txtTitular, u"555.666.777-88"_s);
        QTest::mouseClick(tab->btnLocalizarTitular, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList());
        // The person has neither a visitor record nor an invitation here; the requests alone make
        // the document known and enable the export.
        QCOMPARE(tab->lblNomeTitular->text(), u"Nome: (sem cadastro de visitante)"_s);
        QVERIFY(tab->btnExportarTitular->isEnabled());

        const QString pdf = m_data->database().folder() + u"/pedidos.pdf"_s;
        m_answerer->chooseFile(pdf);
        QTest::mouseClick(tab->btnExportarTitular, Qt::LeftButton);
        // The file dialog, then the one message.
        QCOMPARE(m_answerer->texts().mid(1), QStringList{u"Dados exportados para %1."_s.arg(pdf)});
        // A caption and its value one blank apart, whatever room the layout
        // left between them.
        const QString text = pdfText(pdf).simplified();
        // Both spellings of the name are expected, because each request is printed with the name
        // given at that time and not with a single one for the person.
        for (const QString &expected :
             {u"Pedidos de liberação, do mais recente ao mais antigo"_s, u"Pedido em: 02/11/2026 09:10:00"_s,
              u"Respondido em: 02/11/2026 09:11:05"_s, u"Situação: RECUSADO"_s, u"Portaria: PORTARIA NORTE"_s,
              u"Anfitrião: SRA. CLARA"_s, u"Pedido em: 20/11/2026 18:30:00"_s, u"Respondido em: 20/11/2026 18:32:00"_s,
              u"Situação: EXPIRADO"_s, u"Portaria: PORTARIA SUL"_s, u"Anfitrião: SR. DIAS"_s, u"TEODORO MACIEL"_s,
              u"TEODORO M."_s, u"PIANOS MACIEL"_s, u"ADMINISTRAÇÃO"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u"\n"_s + text));
        // Each value comes from the third request. The comparison is case-sensitive, so the
        // section heading, which speaks of "liberação", does not count as the state LIBERADO.
        for (const QString &foreign :
             {u"OUTRA PESSOA"_s, u"OUTRA EMPRESA"_s, u"PORTARIA LESTE"_s, u"05/11/2026"_s, u"LIBERADO"_s})
            QVERIFY2(!text.contains(foreign), qPrintable(foreign + u"\n"_s + text));
        QVERIFY2(text.indexOf(u"20/11/2026 18:30:00"_s) < text.indexOf(u"02/11/2026 09:10:00"_s), qPrintable(text));

        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::Yes);
        QTest::mouseClick(tab->btnAnonimizarTitular, Qt::LeftButton);
        QCOMPARE(m_answerer->texts().last(), u"Dados anonimizados.\n"_s + TFramePrivacidade::vestigiosMessage());
        // Document, name, company and photo are removed from both requests under one pseudonym,
        // while gate and outcome remain as a record of what the gatehouse did. The other person's
        // row is unchanged; its photo was null from the start.
        QCOMPARE(
            rows(u"SELECT CPF, NOME, EMPRESA, FOTO, PORTARIA, SITUACAO FROM LIBERACOES ORDER BY ID"_s),
            (QList<QStringList>{
                {u"ANON-1"_s, u"ANONIMIZADO"_s, u"<null>"_s, u"<null>"_s, u"PORTARIA NORTE"_s, u"RECUSADO"_s},
                {u"ANON-1"_s, u"ANONIMIZADO"_s, u"<null>"_s, u"<null>"_s, u"PORTARIA SUL"_s, u"EXPIRADO"_s},
                {u"999"_s, u"OUTRA PESSOA"_s, u"OUTRA EMPRESA"_s, u"<null>"_s, u"PORTARIA LESTE"_s, u"LIBERADO"_s}}));
        // Found no more.
        m_answerer->clear();
        type(tab->txtTitular, u"55566677788"_s);
        QTest::mouseClick(tab->btnLocalizarTitular, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Nenhum dado encontrado para este documento."_s});
    }

    // Release requests asked more than 90 days ago go with a retention run,
    // which says how many in its simulation, its question and its result; a
    // run with only those to delete still runs.
    void retentionDeletesOldReleaseRequests_data()
    {
        // The counted text is kept apart from the question because it is used twice: alone as the
        // simulation's answer, and again as the opening of the run's question.
        QTest::addColumn<bool>("withOthers");
        QTest::addColumn<QString>("counted");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("done");
        QTest::newRow("only release requests")
            << false
            << u"0 visitante(s) sem visitas há mais de 24 meses.\n"_s
               u"2 pedido(s) de liberação registrado(s) há mais de 90 dias."_s
            << u"Apagar definitivamente esses pedidos de liberação?"_s
            << u"0 visitante(s) anonimizado(s).\n2 pedido(s) de liberação apagado(s).\n"_s;
        // With all three kinds present, the lines come in the order invitations, e-mails, release
        // requests, and the question joins the names with a comma and a final "e".
        QTest::newRow("with an invitation and an e-mail")
            << true
            << u"0 visitante(s) sem visitas há mais de 24 meses.\n"_s
               u"1 convite(s) encerrado(s) há mais de 90 dias.\n"_s
               u"1 e-mail(s) registrado(s) há mais de 90 dias.\n"_s
               u"2 pedido(s) de liberação registrado(s) há mais de 90 dias."_s
            << u"Apagar definitivamente esses convites, e-mails e pedidos de liberação?"_s
            << u"0 visitante(s) anonimizado(s).\n1 convite(s) apagado(s).\n1 e-mail(s) apagado(s).\n"_s
               u"2 pedido(s) de liberação apagado(s).\n"_s;
    }

    void retentionDeletesOldReleaseRequests()
    {
        QFETCH(bool, withOthers);
        QFETCH(QString, counted);
        QFETCH(QString, question);
        QFETCH(QString, done);
        start();
        sql({u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE, EMAIL) VALUES ('SRA. CLARA', 2, 'clara@predio.exemplo')"_s});
        // The same statement serves three ages. With "-91 DAY" each %2 gives DATEADD(-91 DAY TO
        // CURRENT_TIMESTAMP), so the request, its expiry and its answer all move back together.
        // The one of 89 days stays within the 90-day limit and the other two fall outside it.
        for (const auto &[nome, idade] : QList<std::pair<QString, QString>>{
                 {u"RECENTE"_s, u"-89 DAY"_s}, {u"VELHO"_s, u"-91 DAY"_s}, {u"MUITO VELHO"_s, u"-3 YEAR"_s}})
            sql({u"INSERT INTO LIBERACOES (ID_ANFITRIAO, ID_LOCALIDADE, PORTARIA, NOME, CPF, PEDIDO_EM, EXPIRA_EM, "_s
                 u"SITUACAO, RESPONDIDO_EM) VALUES (1, 2, 'PORTARIA NORTE', '%1', '123', "_s
                 u"DATEADD(%2 TO CURRENT_TIMESTAMP), DATEADD(%2 TO CURRENT_TIMESTAMP), 'LIBERADO', "_s
                 u"DATEADD(%2 TO CURRENT_TIMESTAMP))"_s.arg(nome, idade)});
        // One expired invitation and one old e-mail are enough to bring out the longer wording and
        // to show that a single run clears all three kinds.
        if (withOthers)
            sql({u"INSERT INTO CONVITES (ID_ANFITRIAO, ID_LOCALIDADE, NOME, DATA_INICIO, DATA_FIM, ENTRADAS) "_s
                 u"VALUES (1, 2, 'VENCIDO', '2024-01-01', '2024-01-01', 1)"_s,
                 u"INSERT INTO AVISOS_EMAIL (DESTINO, ASSUNTO, TIPO, ID_ANFITRIAO, CRIADO_EM, SITUACAO) "_s
                 u"VALUES ('clara@predio.exemplo', 'VELHO', 'CONFIRMACAO', 1, DATEADD(-91 DAY TO CURRENT_TIMESTAMP), "_s
                 u"'ENVIADO')"_s});
        TFramePrivacidade *tab = privacyTab();
        QTest::mouseClick(tab->btnSimular, Qt::LeftButton);
        QTRY_COMPARE(m_answerer->texts(), QStringList{counted});

        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::Yes);
        QTest::mouseClick(tab->btnRetencao, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_answerer->texts().size() == 2, 60000);
        // The count shown by the simulation must come back unchanged in the question, so that what
        // is confirmed is what was simulated.
        QCOMPARE(m_answerer->texts(),
                 (QStringList{counted + u"\n"_s + question + u"\nEsta operação não pode ser desfeita."_s,
                              done + TFramePrivacidade::vestigiosMessage()}));
        QTRY_VERIFY(!tab->retencaoEmAndamento());
        QCOMPARE(rows(u"SELECT NOME FROM LIBERACOES"_s), QList<QStringList>{{u"RECENTE"_s}});
        // The two counts are joined into one list of two rows and compared together. In the case
        // without the others both tables were empty from the start.
        QCOMPARE(rows(u"SELECT COUNT(*) FROM CONVITES"_s) + rows(u"SELECT COUNT(*) FROM AVISOS_EMAIL"_s),
                 (QList<QStringList>{{u"0"_s}, {u"0"_s}}));
    }

    // Without the release requests' steps (or with the table but not the
    // steps that make it work) a person is found, exported and anonymised,
    // and the retention run counted, as before: no section for requests, and
    // a request in a table the programs do not use yet is neither counted
    // nor changed.
    void aDatabaseWithoutReleaseRequestsExportsAndAnonymisesAsBefore_data()
    {
        // The flag tells the test whether the requests table already exists at that step, and so
        // whether a row can be put into it.
        QTest::addColumn<QString>("beforeStep");
        QTest::addColumn<bool>("table");
        QTest::newRow("no release request steps") << u"0060"_s << false;
        QTest::newRow("the table without its trigger") << u"0061"_s << true;
    }

    void aDatabaseWithoutReleaseRequestsExportsAndAnonymisesAsBefore()
    {
        QFETCH(QString, beforeStep);
        QFETCH(bool, table);
        start(true, beforeStep);
        // The badge is closed, as an open one would have the anonymisation refused. The gate of
        // this visit gives the export something of its own to show.
        sql({u"INSERT INTO VISITANTES (CPF, NOME, ID_LOCAL_VISITADO) VALUES ('4455', 'ROSA AMARAL', 1)"_s,
             u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, CRACHA, SITUACAO_CRACHA, PORTARIA) "_s
             u"VALUES ('4455', 1, CURRENT_DATE, 17, 'FECHADO', 'PORTARIA SUL')"_s,
             u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES ('SRA. CLARA', 2)"_s});
        // The id is written out because the trigger is not there yet. The request has the person's
        // own document and dates from 2020, far past the 90 days, so the search, the export, the
        // anonymisation and the count would each show it if they read the table.
        if (table)
            sql({u"INSERT INTO LIBERACOES (ID, ID_ANFITRIAO, ID_LOCALIDADE, PORTARIA, NOME, CPF, PEDIDO_EM, "_s
                 u"EXPIRA_EM, SITUACAO) VALUES (1, 1, 2, 'PORTARIA NORTE', 'ROSA AMARAL', '4455', "_s
                 u"'2020-01-01 10:00:00', '2020-01-01 10:02:00', 'RECUSADO')"_s});
        TFramePrivacidade *tab = privacyTab();
        type(tab->txtTitular, u"4455"_s);
        QTest::mouseClick(tab->btnLocalizarTitular, Qt::LeftButton);
        QCOMPARE(tab->lblNomeTitular->text(), u"Nome: ROSA AMARAL"_s);
        const QString pdf = m_data->database().folder() + u"/rosa.pdf"_s;
        m_answerer->chooseFile(pdf);
        QTest::mouseClick(tab->btnExportarTitular, Qt::LeftButton);
        QCOMPARE(m_answerer->texts().mid(1), QStringList{u"Dados exportados para %1."_s.arg(pdf)});
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(u"PORTARIA SUL"_s), qPrintable(text));
        // The heading of the requests section contains this word, so its absence means that the
        // section was left out altogether; the gate checked next appears in the request alone.
        QVERIFY2(!text.contains(u"liberação"_s), qPrintable(text));
        QVERIFY2(!text.contains(u"PORTARIA NORTE"_s), qPrintable(text));

        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::Yes);
        QTest::mouseClick(tab->btnAnonimizarTitular, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(),
                 (QStringList{u"Anonimizar definitivamente os dados de ROSA AMARAL?\n"_s
                              u"Esta operação não pode ser desfeita."_s,
                              u"Dados anonimizados.\n"_s + TFramePrivacidade::vestigiosMessage()}));
        QCOMPARE(rows(u"SELECT CPF, NOME FROM VISITANTES"_s), (QList<QStringList>{{u"ANON-1"_s, u"ANONIMIZADO"_s}}));
        // The request keeps the real document and name: the anonymisation changes only the
        // visitor's own record and visits at this stage of the database.
        if (table)
            QCOMPARE(rows(u"SELECT CPF, NOME FROM LIBERACOES"_s), (QList<QStringList>{{u"4455"_s, u"ROSA AMARAL"_s}}));

        m_answerer->clear();
        QTest::mouseClick(tab->btnSimular, Qt::LeftButton);
        // The old request of 2020 adds no line here, and the visitor's visit is from today, so the
        // count is 0.
        QTRY_COMPARE(m_answerer->texts(), QStringList{u"0 visitante(s) sem visitas há mais de 24 meses."_s});
    }

    // On a database that stops before the privacy objects exist, the tab must switch itself off
    // and leave the rest of the utility usable.
    void aDatabaseWithoutThePrivacyObjectsSaysSoAndTheOtherTabsWork()
    {
        start(true, u"0004"_s);
        QCOMPARE(shown().first(), u"1 ADMINISTRAÇÃO"_s);
        TFramePrivacidade *tab = privacyTab();
        // The notice is on the tab itself and tells the operator what to run.
        QVERIFY(tab->lblSemRecursos->isVisible());
        QCOMPARE(tab->lblSemRecursos->text(),
                 u"Banco de dados sem os recursos de privacidade: execute db/upgrade-database."_s);
        // The search button is included, unlike in the first test, where only the actions needing
        // a found person were off. A failure names the button concerned.
        for (QWidget *w : std::initializer_list<QWidget *>{tab->btnLocalizarTitular, tab->btnExportarTitular,
                                                           tab->btnAnonimizarTitular, tab->btnSimular,
                                                           tab->btnRetencao, tab->btnCancelarRetencao})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        // Opening the tab raises no message box; the notice is enough.
        QCOMPARE(m_answerer->texts(), QStringList());
        // Adding a restriction shows that another tab can still write to this database, not just
        // display it.
        TFrameRestricoes *restrictions = restrictionsTab();
        type(restrictions->txtDoctoRestricao, u"555"_s);
        type(restrictions->txtMotivo, u"Briga"_s);
        QTest::mouseClick(restrictions->btnIncluirRestricao, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Restrição incluída."_s});
    }
};

// The macro supplies main() with the application object that the widgets need. The generated moc
// file is included after it because the class with Q_OBJECT is declared in this source file and
// not in a header.
QTEST_MAIN(TestUtilPrivacidade)
#include "tst_util_privacidade.moc"
