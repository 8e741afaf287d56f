// The utility's window on a real database: places kept locally and written
// when the window closes, immediate deletion, and the network settings.
#include "../support/TextRoom.h"
#include "../support/Typing.h"
#include "../support/UtilFixture.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/U_DM.h"
#include "ui/DBGrid.h"
#include "ui/TypicalText.h"
#include "data/CachedQuery.h"
#include "util/uDM.h"
#include "util/uPrincipal.h"

#include <QDir>
#include <QFile>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// Works the main window by mouse and keyboard and compares three things: the rows in the grid
// (shown), the rows in the table (stored) and the boxes raised (m_answerer). Rows read as code,
// space, name, such as "1 ADMINISTRAÇÃO". Edits pass from the entry fields into the cached query
// of Util::DM and reach the table through closeWindow, which tells whether the window did close,
// while a deletion goes to the table directly. Form_Principal exists only after start(), or after
// a test has built the window itself; the fixture sets up and clears away around each test.
class TestUtil : public QObject, public UtilFixture
{
    Q_OBJECT
private slots:
    // Qt Test looks for init and cleanup among the private slots of the test object and runs them
    // around each test function, so the fixture's functions need these wrappers.
    void init() { initFixture(); }
    void cleanup() { cleanupFixture(); }

    void windowAndListAtStart()
    {
        start();
        QCOMPARE(Form_Principal->windowTitle(), u"Utilitário do Quelmora"_s);
        QCOMPARE(Form_Principal->PageControl1->tabText(0), u"Cadastro de Localidades"_s);
        QCOMPARE(Form_Principal->PageControl1->tabText(1), u"Configuração de Rede"_s);
        QVERIFY(!(Form_Principal->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(Form_Principal->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(shown().first(), u"1 ADMINISTRAÇÃO"_s);   // by code
        QCOMPARE(Form_Principal->DBEdit_ID->text(), u"1"_s);
        QCOMPARE(Form_Principal->DBEdit_LOCALIDADE->text(), u"ADMINISTRAÇÃO"_s);
        QVERIFY(Form_Principal->Label6->text().startsWith(u"Em caso de dúvidas assita as vídeo aulas em nosso site "_s));
        QCOMPARE(Form_Principal->BtnIncluir->text(), u"&Incluir"_s);
        QCOMPARE(Form_Principal->BtnIncluir->toolTip(), u"Incluir "_s);
        // Code: digits and a sign, four at most; name: capitals, thirty at most.
        type(Form_Principal->DBEdit_ID, u"-1a234"_s);
        // "-", "1", "2" and "3" fill the four places; the "a" is refused on the way and the final
        // "4" no longer fits.
        QCOMPARE(Form_Principal->DBEdit_ID->text(), u"-123"_s);
        type(Form_Principal->DBEdit_LOCALIDADE, u"sala de reuniões"_s);
        QCOMPARE(Form_Principal->DBEdit_LOCALIDADE->text(), u"SALA DE REUNIÕES"_s);
        // Cancelling drops what was typed in the fields, so the row is code 1 again although the
        // box held "-123".
        Form_Principal->BtnCancelar->click();
        QCOMPARE(shown().first(), u"1 ADMINISTRAÇÃO"_s);
        QCOMPARE(Form_Principal->DBEdit_ID->text(), u"1"_s);
    }

    void addedPlaceReachesTheTableWhenTheWindowCloses()
    {
        start();
        // Taken before the inclusion, to show later that Gravar alone leaves the table as it was.
        const QStringList before = stored();
        QTest::mouseClick(Form_Principal->BtnIncluir, Qt::LeftButton);
        // Incluir puts the cursor in the code field, so the code can be typed without a click.
        QCOMPARE(QApplication::focusWidget(), Form_Principal->DBEdit_ID);
        typeText(Form_Principal->DBEdit_ID, u"12"_s);
        type(Form_Principal->DBEdit_LOCALIDADE, u"portaria sul"_s);
        QTest::mouseClick(Form_Principal->BitBtn2, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Registro gravado com sucesso !!!"_s});
        // The grid shows the cached row, so the new place is visible here before the table has it.
        QVERIFY(shown().contains(u"12 PORTARIA SUL"_s));
        QCOMPARE(stored(), before);   // not yet written

        // Gravar while browsing has nothing to keep.
        QTest::mouseClick(Form_Principal->BitBtn2, Qt::LeftButton);
        QCOMPARE(m_answerer->texts().last(), u"Erro na Gravação do Registro !!!"_s);

        QVERIFY(closeWindow());
        QVERIFY(stored().contains(u"12 PORTARIA SUL"_s));
        // A desk started afterwards lists it by name.
        TDM desk;
        // The list is opened only after the close, since until then the new place is not in the
        // table.
        desk.qryLocalidades->open();
        QStringList names;
        for (int r = 0; r < desk.qryLocalidades->recordCount(); ++r)
            names.append(desk.qryLocalidades->value(r, u"LOCALIDADE"_s).toString());
        // The list is in name order. A missing place gives -1, while the right side is at least 0,
        // so the comparison also fails when the new place is not listed at all.
        QCOMPARE(names.indexOf(u"PORTARIA SUL"_s), names.indexOf(u"MANUTENÇÃO"_s) + 1);
    }

    void changesAreWrittenInTheOrderMadeAndMovingSettlesTheRow()
    {
        start();
        // Code 1 becomes 9, then a new place takes code 1: only the order
        // in which they were made lets both in.
        clickRow(0);
        type(Form_Principal->DBEdit_ID, u"9"_s);
        QTest::mouseClick(Form_Principal->btnProximo, Qt::LeftButton);   // settles the edit
        // Moving to another row has posted the edit into the cache: the query is back in Browse
        // without a click on Gravar.
        QCOMPARE(Util::DM->qryLocalidades->state(), CachedQuery::State::Browse);
        type(Form_Principal->DBEdit_LOCALIDADE, u"bloco a - salas"_s);   // code 2's name
        clickRow(4);                                                      // settles it too
        QTest::mouseClick(Form_Principal->BtnIncluir, Qt::LeftButton);
        typeText(Form_Principal->DBEdit_ID, u"1"_s);
        type(Form_Principal->DBEdit_LOCALIDADE, u"recepção"_s);
        // Closing keeps the row being typed, without Gravar.
        QVERIFY(closeWindow());
        // Three changes were waiting: code 1 to 9, the new name of code 2, and the new code 1. Had
        // the new row gone first, code 1 would still have been taken.
        const QStringList rows = stored();
        QVERIFY(rows.contains(u"1 RECEPÇÃO"_s));
        QVERIFY(rows.contains(u"9 ADMINISTRAÇÃO"_s));
        QVERIFY(rows.contains(u"2 BLOCO A - SALAS"_s));
        // Five places at the start and one inclusion make six, so the change of code altered its
        // row and did not add another.
        QCOMPARE(rows.size(), 6);
        QCOMPARE(m_answerer->seen().size(), 0);
    }

    void deletionIsImmediateAndAnsweringNoKeepsEverything()
    {
        start();
        clickRow(1);   // code 2
        // The answer has to be waiting before the click, because the question is asked and
        // answered inside it.
        m_answerer->answerWith(QMessageBox::No);
        QTest::mouseClick(Form_Principal->btnExcluirLocalidade, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Deseja realmente excluir o Registro  ? "_s});
        QCOMPARE(stored().size(), 5);
        QCOMPARE(shown().size(), 5);

        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::Yes);
        QTest::mouseClick(Form_Principal->btnExcluirLocalidade, Qt::LeftButton);
        QCOMPARE(m_answerer->texts().last(), u"Registro Excluído com sucesso."_s);
        // The rows are joined so that contains finds part of a row's text; on the list itself it
        // would match only a complete row.
        QVERIFY(!stored().join(u'|').contains(u"2 BLOCO A"_s));   // at once
        QCOMPARE(shown().size(), 4);
        QVERIFY(closeWindow());                                  // its pending deletion finds no row
        QCOMPARE(stored().size(), 4);
        // The question and the success message are the two boxes since clear(). The close added
        // none: a pending deletion that matches no row does not count as a failure.
        QCOMPARE(m_answerer->seen().size(), 2);
    }

    void deletingANonNumericCodeShowsTheConversionError()
    {
        start();
        m_answerer->answerWith(QMessageBox::Yes);
        // The row just begun has an empty code, which cannot be converted to a number when Excluir
        // needs it.
        QTest::mouseClick(Form_Principal->BtnIncluir, Qt::LeftButton);
        QTest::mouseClick(Form_Principal->btnExcluirLocalidade, Qt::LeftButton);
        // The first box is the question, answered with Yes; the second is the error.
        QCOMPARE(m_answerer->seen().size(), 2);
        QCOMPARE(m_answerer->seen().at(1).caption, u"Util"_s);   // the standard error box
        // The conversion fails before anything is deleted, so the five places remain.
        QCOMPARE(stored().size(), 5);
    }

    void refusedChangeAtCloseIsReported()
    {
        start();
        QTest::mouseClick(Form_Principal->BtnIncluir, Qt::LeftButton);
        typeText(Form_Principal->DBEdit_ID, u"3"_s);   // code 3 exists
        type(Form_Principal->DBEdit_LOCALIDADE, u"duplicada"_s);
        // Gravar takes the repeated code, because it only puts the row in the cache; the clash
        // comes up when the close writes to the table. The clear() below drops Gravar's own box
        // from the count.
        QTest::mouseClick(Form_Principal->BitBtn2, Qt::LeftButton);
        m_answerer->clear();
        // At the refusal No means stay and Yes means close and lose the change, so closeWindow
        // gives false here and true further down.
        m_answerer->answerWith(QMessageBox::No);
        QVERIFY(!closeWindow());   // stays open to correct it
        QCOMPARE(m_answerer->seen().size(), 1);
        QVERIFY(m_answerer->seen().first().text.startsWith(u"Não foi possível gravar"_s));
        QVERIFY(Form_Principal->isVisible());

        m_answerer->answerWith(QMessageBox::Yes);
        QVERIFY(closeWindow());   // closes, discarding it
        // Still the five places from the start: nothing of the discarded row got into the table.
        QCOMPARE(stored().size(), 5);
    }

    // Choosing to stay after a refusal is for correcting the row: the
    // correction replaces the refused change, and the next close writes the
    // row as it was left, asking nothing.
    void refusedPlaceCorrectedAfterStayingIsWrittenAtClose()
    {
        start();
        {
            // The connection lives only in this block, so it is gone before the window writes
            // anything.
            FDConnection admin;
            m_data->database().configure(&admin);
            // The exception has to exist before the trigger below, which names it.
            FDQuery(&admin, {u"CREATE EXCEPTION E_LOCAL_RECUSADO 'Nome de localidade recusado'"_s}).execute();
            // The two strings are the lines of one statement. The trigger compares with capitals
            // because the name field turns "recusada" into "RECUSADA", and it covers updates as
            // well as insertions.
            FDQuery(&admin, {u"CREATE TRIGGER LOCALIDADES_RECUSA FOR LOCALIDADES BEFORE INSERT OR UPDATE AS"_s,
                             u"BEGIN IF (NEW.LOCALIDADE = 'RECUSADA') THEN EXCEPTION E_LOCAL_RECUSADO; END"_s})
                .execute();
        }
        QTest::mouseClick(Form_Principal->BtnIncluir, Qt::LeftButton);
        typeText(Form_Principal->DBEdit_ID, u"30"_s);
        type(Form_Principal->DBEdit_LOCALIDADE, u"recusada"_s);
        QTest::mouseClick(Form_Principal->BitBtn2, Qt::LeftButton);
        m_answerer->clear();
        m_answerer->answerWith(QMessageBox::No);
        QVERIFY(!closeWindow());
        QCOMPARE(m_answerer->seen().size(), 1);
        QVERIFY(m_answerer->seen().first().text.contains(u"Nome de localidade recusado"_s));

        m_answerer->clear();
        // The refused row is still the current one, so it can be corrected in place; no new
        // inclusion is needed.
        type(Form_Principal->DBEdit_LOCALIDADE, u"aceita"_s);
        QTest::mouseClick(Form_Principal->BitBtn2, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Registro gravado com sucesso !!!"_s});
        m_answerer->clear();
        QVERIFY(closeWindow());
        // No box means that the refused version was no longer waiting; written again, it would
        // have raised the trigger's exception once more.
        QCOMPARE(m_answerer->seen().size(), 0);
        const QStringList rows = stored();
        QVERIFY(rows.contains(u"30 ACEITA"_s));
        QCOMPARE(rows.size(), 6);
    }

    void alterarOnAnEmptyListStartsANewRow()
    {
        // Starts with no places in the list, where start() gives five.
        start(false);
        QCOMPARE(shown().size(), 0);
        QTest::mouseClick(Form_Principal->BtnAlterar, Qt::LeftButton);
        // With no row to edit, Alterar has to open an insertion instead; the blank row is already
        // counted in the grid.
        QCOMPARE(Util::DM->qryLocalidades->state(), CachedQuery::State::Insert);
        QCOMPARE(shown().size(), 1);
    }

    void stripedRows()
    {
        start();
        // Puts the selection on the last row, so that its highlight does not cover the colours of
        // rows 0 to 3, which are measured below.
        clickRow(4);
        const QImage shot = Form_Principal->DBGrid1->viewport()->grab().toImage();
        const auto background = [&](int row) {
            // visualRect gives viewport coordinates, which is why the picture is taken of the
            // viewport and not of the whole grid with its header.
            const QRect cell = Form_Principal->DBGrid1->visualRect(Form_Principal->DBGrid1->model()->index(row, 0));
            // The point lies two pixels inside the cell's left edge, to hit background. The mask
            // drops the alpha byte, which rgb() includes and stripeRgb does not.
            return shot.pixelColor(cell.left() + 2, cell.center().y()).rgb() & 0xFFFFFF;
        };
        // Rows count from 0, so the second and the fourth row carry the stripe.
        QCOMPARE(background(1), DBGrid::stripeRgb);
        QCOMPARE(background(3), DBGrid::stripeRgb);
        QVERIFY(background(0) != DBGrid::stripeRgb);
        QVERIFY(background(2) != DBGrid::stripeRgb);
    }

    void networkTabReadsTheStationAndSavesItsOwnFile()
    {
        const QString dbx = QCoreApplication::applicationDirPath() + u"/dbxconnections.ini"_s;
        // Clears what an interrupted run may have left, so that the contents start from the seed
        // alone.
        QFile::remove(dbx);
        QFile seed(dbx);
        QVERIFY(seed.open(QIODevice::WriteOnly));
        // The seed holds what a save must leave alone: a comment with a byte that is not valid
        // UTF-8, another section with its own Database key, and CRLF line ends. The literal is
        // split after \xF5 because the "e" that follows is a hexadecimal digit and would be read
        // as part of the escape.
        seed.write("; conex\xF5" "es\r\n[Outra]\r\nDatabase=fica\r\n[Quelmora]\r\nDriver=Firebird\r\n");
        seed.close();
        start();
        QCOMPARE(Form_Principal->txtCaminho->text(), m_data->database().path());
        QCOMPARE(Form_Principal->txtPortaria->text(), u"PORTARIA LESTE"_s);
        QCOMPARE(Form_Principal->txtIP->text(), u"localhost"_s);
        Form_Principal->PageControl1->setCurrentIndex(1);
        Form_Principal->txtIP->setText(u"10.0.0.5"_s);
        Form_Principal->txtCaminho->setText(u"/srv/a.fdb"_s);
        // Saved twice on purpose: the first save adds the Database key to its section, the second
        // has to replace it and not add another.
        QTest::mouseClick(Form_Principal->btnGravar, Qt::LeftButton);
        Form_Principal->txtCaminho->setText(u"/srv/b.fdb"_s);
        QTest::mouseClick(Form_Principal->btnGravar, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), (QStringList{u"Dados gravado com sucesso !!!"_s, u"Dados gravado com sucesso !!!"_s}));
        QFile f(dbx);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("; conex\xF5" "es\r\n[Outra]\r\nDatabase=fica\r\n[Quelmora]\r\n"
                                         "Driver=Firebird\r\nDatabase=10.0.0.5:/srv/b.fdb\r\n"));
        f.close();
        // Frees the name, which is needed for a folder next.
        QFile::remove(dbx);

        // A file that cannot be written: the standard error box names it.
        QVERIFY(QDir().mkdir(dbx));
        m_answerer->clear();
        // A folder now has the file's name, and a folder cannot be opened for writing whatever
        // rights the account has.
        QTest::mouseClick(Form_Principal->btnGravar, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"Unable to write to "_s + dbx + u'.'});
        // QFile::remove does not delete a folder, so one left behind would make the seeding fail
        // at the next run.
        QDir().rmdir(dbx);
    }

    // Both tabs show their captions, column titles and full-length typical
    // values whole at the installed fonts.
    void everyTextIsReadable()
    {
        start();
        QTest::mouseClick(Form_Principal->BtnIncluir, Qt::LeftButton);
        // Four digits fill the code field to its limit.
        typeText(Form_Principal->DBEdit_ID, u"9999"_s);
        type(Form_Principal->DBEdit_LOCALIDADE, TypicalText::place);
        QTest::mouseClick(Form_Principal->BitBtn2, Qt::LeftButton);
        for (int page = 0; page < Form_Principal->PageControl1->count(); ++page) {
            Form_Principal->PageControl1->setCurrentIndex(page);
            Form_Principal->txtIP->setText(u"192.168.100.200"_s);
            Form_Principal->txtCaminho->setText(u"/srv/quelmora/QUELMORAS.FDB"_s);
            Form_Principal->txtPortaria->setText(TypicalText::gatehouse);
            // The picture is saved before the check, so it is there to look at when the check
            // fails.
            TextRoom::saveScreenshot(Form_Principal, u"TForm_Principal-%1"_s.arg(page));
            const QStringList cut = TextRoom::cutTexts(Form_Principal);
            // The message lists the texts that were cut, one to a line.
            QVERIFY2(cut.isEmpty(), qPrintable(u"\n"_s + cut.join(u'\n')));
        }
    }

    void withoutAConnectionTheWindowStillWorks()
    {
        m_data = std::make_unique<DataFixture>();
        // Points the station at a database file that does not exist. It has to be written before
        // the data module is created, so this test builds module and window itself and does not
        // use start().
        m_data->writeStation(QByteArray(), m_data->database().folder() + u"/nada.fdb"_s);
        Util::DM = new Util::UtilDataModule;
        Form_Principal = new TForm_Principal;
        Form_Principal->show();
        // Waits for the count, since a box may come up only once the event loop runs after show().
        QTRY_COMPARE(m_answerer->seen().size(), 2);   // the start-up message, then the list's error
        QVERIFY(!Form_Principal->btnProximo->isEnabled());
        m_answerer->clear();
        QTest::mouseClick(Form_Principal->BtnIncluir, Qt::LeftButton);
        QTest::mouseClick(Form_Principal->BitBtn2, Qt::LeftButton);
        // Without an open list each button reports its own failure, and the window carries on to
        // close normally.
        QCOMPARE(m_answerer->texts(), (QStringList{u"Erro na inclusão !!!"_s, u"Erro na Gravação do Registro !!!"_s}));
        QVERIFY(closeWindow());
    }
};

QTEST_MAIN(TestUtil)
#include "tst_util.moc"
