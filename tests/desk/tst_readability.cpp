// Every window of the desk shows its texts whole at the installed fonts:
// captions, button texts, column titles and a full-length typical value of
// each field fit the room their control gives them.
//
// With QUELMORA_SCREENSHOTS set to a folder, each window walked is also
// saved there as a PNG, to be looked at.
#include "../support/DeskFixture.h"
#include "../support/TextRoom.h"

#include "data/FDQuery.h"
#include "data/StoredProc.h"
#include "data/U_DM.h"
#include "desk/DeskStartup.h"
#include "desk/badges/uFormCrachasAbertos.h"
#include "desk/badges/uFormLocalizaPorNome.h"
#include "desk/devices/TVideoImage.h"
#include "desk/reports/ReportLayouts.h"
#include "desk/reports/ReportPreview.h"
#include "desk/reports/uFormRelatorios.h"
#include "desk/uFormPrincipal.h"
#include "ui/DBLookupComboBox.h"
#include "ui/Jpeg.h"
#include "ui/TypicalText.h"

#include <QListWidget>
#include <QtTest>

using namespace Qt::StringLiterals;


// Walks the desk's windows one test function at a time, each with a desk of its own from the
// shared fixture. A function calls start(), stores or types typical values where its window shows
// them, brings the window up and passes it to expectReadable(), which fails with the list of cut
// texts. start() has to come first, because the stored procedure, the queries and FormPrincipal
// are used right after it. cleanup() then finishes that desk before the next function starts
// another.
class TestReadability : public QObject
{
    Q_OBJECT

    DeskFixture m_desk;

    void start()
    {
        QVERIFY(m_desk.start("NomePortaria=" + TypicalText::gatehouse.toLatin1() + "\r\nImprimeEtiqueta=SIM\r\n"));
        QVERIFY(QTest::qWaitForWindowActive(FormPrincipal));
    }

    // Two visitors with typical values, each with a badge out.
    static void storeTypicalVisitors()
    {
        QImage picture(64, 48, QImage::Format_RGB888);
        picture.fill(Qt::darkCyan);
        // The two visitors differ only in their document. With the same name, one search finds
        // both, and the grids can be waited on for exactly 2 rows.
        const QStringList documents{TypicalText::document, u"12345678909"_s};
        for (const QString &document : documents) {
            StoredProc *sp = DM->SP_INS_UDP_VISITANTES;
            // The procedure object is shared through DM, so values left from the round before are
            // dropped first.
            sp->clearParams();
            sp->setParam(u"CPF"_s, document);
            sp->setParam(u"NOME"_s, TypicalText::name);
            sp->setParam(u"EMPRESA"_s, TypicalText::company);
            sp->setParam(u"TELEFONE"_s, TypicalText::phone);
            sp->setParam(u"RG"_s, TypicalText::otherDocument);
            sp->setParam(u"ID_LOCAL_VISITADO"_s, 1);
            sp->setParam(u"VISITADO"_s, TypicalText::visited);
            sp->setParam(u"FOTO"_s, Jpeg::encode(picture, 80));
            sp->setParam(u"TIPO"_s, 0);
            sp->execProc();
        }
        DeskFixture::storeVisit(documents.at(0), 12);
        DeskFixture::storeVisit(documents.at(1), 1234);
    }

    static void expectReadable(QWidget *window)
    {
        // Saved before the check, since a failing QVERIFY2 returns at once and the picture of a
        // window with cut texts would be missing.
        TextRoom::saveScreenshot(window, window->objectName());
        const QStringList cut = TextRoom::cutTexts(window);
        QVERIFY2(cut.isEmpty(), qPrintable(u"\n"_s + cut.join(u'\n')));
    }

private slots:
    void initTestCase()
    {
        DeskStartup::initialise(*qApp);
    }

    void cleanup()
    {
        // Qt Test calls this after a failed function too, so a failure does not leave its desk to
        // the next one.
        m_desk.finish();
    }

    void mainWindowWithAFilledForm()
    {
        start();
        QTest::mouseClick(FormPrincipal->btnStart, Qt::LeftButton);
        // Frames arrive through the event loop, which this wait keeps running until two are drawn.
        QTRY_VERIFY(FormPrincipal->VideoImage->framesDrawn() >= 2);
        FormPrincipal->txtDocto->setText(TypicalText::document);
        FormPrincipal->txtNome->setText(TypicalText::name);
        FormPrincipal->txtEmpresa->setText(TypicalText::company);
        FormPrincipal->txtTelefone->setText(TypicalText::phone);
        FormPrincipal->txtDoctoComplementar->setText(TypicalText::otherDocument);
        FormPrincipal->txtPessoaVisitar->setText(TypicalText::visited);
        FormPrincipal->txtLiberadorPor->setText(TypicalText::releasedBy);
        FormPrincipal->rgTipo->setItemIndex(1);   // shows the deadline's label
        expectReadable(FormPrincipal);
    }

    void openBadges()
    {
        start();
        storeTypicalVisitors();
        // Being local, the window is destroyed when the function returns, before cleanup()
        // finishes the desk that owns its parent.
        TFormCrachasAbertos window(NomePortaria, FormPrincipal);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.DBGrid1->model()->rowCount(), 2);
        expectReadable(&window);
    }

    void searchByName()
    {
        start();
        storeTypicalVisitors();
        TForm_LocalizaPorNome window(FormPrincipal);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The text has to match TypicalText::name, or the wait for 2 rows below times out.
        window.Localiza->setText(u"MARIA"_s);
        window.btProcurar->click();
        QTRY_COMPARE(window.DBGrid1->model()->rowCount(), 2);
        window.DBGrid1->selectRow(0);
        expectReadable(&window);
    }

    void periodReportsWindow()
    {
        start();
        TForm_Relatorios window(FormPrincipal);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.RadioGroup1->setItemIndex(1);   // shows the place box
        expectReadable(&window);
    }

    void reportPreviewWithItsPageList()
    {
        start();
        storeTypicalVisitors();
        // Gives the report enough rows for the second page required below. The minute is the loop
        // index, 07:00 to 07:39, so a count above 60 would produce invalid times.
        for (int i = 0; i < 40; ++i)
            DeskFixture::storeVisit(u"12345678909"_s, 0, 1, QDate::currentDate(), QTime(7, i));
        DM->qryVisitasPorData->close();
        DM->qryVisitasPorData->setParam(u"D1"_s, QDate::currentDate());
        DM->qryVisitasPorData->setParam(u"D2"_s, QDate::currentDate());
        DM->qryVisitasPorData->open();
        // Declared before the preview, so it is destroyed after it.
        const Report::Renderer report(ReportLayouts::visitantePorPeriodo(), DM->DS_VisitasPorData);
        ReportPreview preview(report);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QVERIFY(preview.thumbnails()->count() >= 2);
        expectReadable(&preview);
    }

    void cameraPropertiesDialog()
    {
        start();
        QTest::mouseClick(FormPrincipal->btnStart, Qt::LeftButton);
        QTRY_VERIFY(FormPrincipal->VideoImage->framesDrawn() >= 2);
        bool seen = false;
        // The click below does not return while the dialog is open, so the check is queued
        // beforehand and runs in the dialog's own event loop.
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
            QWidget *dialog = QApplication::activeModalWidget();
            // Set before the texts are checked, so that it records only whether a dialog appeared.
            seen = true;
            expectReadable(dialog);
            // Reached even when expectReadable() fails, as that returns only from itself. Without
            // the close, the click would stay blocked.
            dialog->close();
        });
        QTest::mouseClick(FormPrincipal->btnPropriedades, Qt::LeftButton);
        QVERIFY(seen);
    }
};

QTEST_MAIN(TestReadability)
#include "tst_readability.moc"
