// The open-badges window and the search-by-name window, opened from the
// main window on a real database and used as the receptionist does.
#include "../support/DeskFixture.h"
#include "../support/Typing.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/StoredProc.h"
#include "data/U_DM.h"
#include "desk/DeskStartup.h"
#include "desk/badges/uFormCrachasAbertos.h"
#include "desk/badges/uFormLocalizaPorNome.h"
#include "ui/PictureBox.h"
#include "desk/uFormPrincipal.h"
#include "ui/DBGrid.h"
#include "ui/Jpeg.h"

#include <QFile>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A plain square of one colour. Tests call it again with the same colour and compare the bytes, so
// they rely on the encoder giving the same result each time and on the windows keeping the stored
// JPEG as it is.
QByteArray photo(QColor colour)
{
    QImage img(40, 40, QImage::Format_RGB888);
    img.fill(colour);
    return Jpeg::encode(img, 80);
}

// Takes the position on screen and turns it into the model's column, so the result holds even if
// columns were moved. It covers the rows the model has read so far, which for a long list may not
// be all of them.
QStringList gridColumn(QTableView *grid, int visual)
{
    QStringList out;
    const int logical = grid->horizontalHeader()->logicalIndex(visual);
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out.append(grid->model()->index(r, logical).data().toString());
    return out;
}

// Titles from left to right as the user sees them; hidden columns are left out.
QStringList gridTitles(QTableView *grid)
{
    QStringList out;
    for (int v = 0; v < grid->model()->columnCount(); ++v) {
        const int logical = grid->horizontalHeader()->logicalIndex(v);
        if (!grid->isColumnHidden(logical))
            out.append(grid->model()->headerData(logical, Qt::Horizontal).toString());
    }
    return out;
}

// Sends a real mouse click to the viewport, in the first column on screen. The row has to be
// scrolled into view. For a row that does not exist the rectangle is empty and the click lands in
// the viewport's corner, which the test of the empty grid uses.
void clickRow(QTableView *grid, int row)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, grid->horizontalHeader()->logicalIndex(0)));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

// Each test starts the desk, stores its visitors and visits, and then opens a window through
// withWindow(), which runs the test's steps while the window is up. Message boxes are answered and
// recorded by m_answerer, so an answer has to be set before the click that brings up the question.
// What was really stored is read back through a separate connection, not through the window.
class TestBadges : public QObject
{
    Q_OBJECT

    DeskFixture m_desk;
    // Borrowed from m_desk, which owns it, and fetched anew by each start(); not to be used before
    // that.
    ModalAnswerer *m_answerer = nullptr;

    void start()
    {
        QVERIFY(m_desk.start());
        m_answerer = m_desk.answerer.get();
    }

    // Without foto the visitor is stored with a null photo. An empty QByteArray is a different
    // case and has its own test.
    static void visitor(const QString &cpf, const QString &nome, const QVariant &foto = QVariant())
    {
        DeskFixture::storeVisitor(cpf, nome, foto);
    }

    // Badge 0 means a visit without a badge. The default place is one that exists; pass another
    // number, such as 77, for a visit whose place is missing.
    static void visit(const QString &cpf, int cracha, int place = 1)
    {
        DeskFixture::storeVisit(cpf, cracha, place);
    }

    // Reads on a connection of its own, so it sees what the application has committed, and works
    // even after a test has closed or redirected DM's connection. The query does not join visitors
    // or places, so it also returns open visits that the window leaves out.
    QStringList openBadges()
    {
        FDConnection other;
        m_desk.data->database().configure(&other);
        FDQuery q(&other, {u"SELECT CRACHA FROM VISITAS WHERE SITUACAO_CRACHA = 'ABERTO' ORDER BY CRACHA"_s});
        q.open();
        QStringList out;
        for (int r = 0; r < q.recordCount(); ++r)
            out.append(q.value(r, u"CRACHA"_s).toString());
        return out;
    }

    // Runs the test's steps inside the window opened by the button.
    template <typename Window>
    void withWindow(QPushButton *button, Window *&reference, const std::function<void(Window *)> &steps)
    {
        // The click at the end does not return until the window is closed, so the steps are queued
        // first and run from the window's own event loop. That is also why the lambda can capture
        // by reference: this function is still on the stack when it runs.
        bool ran = false;
        QTimer::singleShot(0, this, [&] {
            QVERIFY(reference);
            QVERIFY(QTest::qWaitForWindowExposed(reference));
            // A second press while it is open does nothing.
            Window *first = reference;
            button->click();
            QCOMPARE(reference, first);
            // A failed check inside the steps returns from the steps alone. The window is still
            // closed below, and the blocked click can return.
            steps(reference);
            ran = true;
            if (reference)
                reference->close();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // Still false if the click came back without the steps having run to their end.
        QVERIFY(ran);
        // Closing must reset the global pointer, so that the button can open a new window later in
        // the same test.
        QVERIFY(!reference);
    }

private slots:
    void initTestCase()
    {
        // Once for the whole run, before any test opens a window.
        DeskStartup::initialise(*qApp);
    }

    void cleanup()
    {
        m_desk.finish();
    }

    void openBadgesListAndCheckOutByClick()
    {
        start();
        visitor(u"111"_s, u"ANA"_s, photo(Qt::red));
        visitor(u"222"_s, u"BRUNO"_s);
        visit(u"222"_s, 9);
        visit(u"111"_s, 4);
        visit(u"111"_s, 0);          // no badge
        visit(u"999"_s, 5);          // visitor missing
        visit(u"222"_s, 6, 77);      // place missing
        // Set now because the question comes up in the middle of the click on BitBtn1, when the
        // test cannot act.
        m_answerer->answerWith(QMessageBox::Yes);
        withWindow<TFormCrachasAbertos>(FormPrincipal->btnBaixa, FormCrachasAbertos, [&](TFormCrachasAbertos *w) {
            QCOMPARE(w->windowTitle(), u"Crachas em Aberto"_s);
            QCOMPARE(gridTitles(w->DBGrid1),
                     (QStringList{u"CRACHA"_s, u"CPF"_s, u"NOME"_s, u"LOCALIDADE"_s, u"VISITADO"_s,
                                  u"DATA VISITA"_s, u"HORA VISITA"_s, u"PORTARIA"_s}));
            // Five visits are open but two are listed: those without a badge, without a visitor or
            // without a place are left out. Badge 9 was stored first, so the order 4, 9 comes from
            // the list's own sorting.
            QCOMPARE(gridColumn(w->DBGrid1, 0), (QStringList{u"4"_s, u"9"_s}));
            QCOMPARE(gridColumn(w->DBGrid1, 6), (QStringList{u"09:15:00"_s, u"09:15:00"_s}));
            // 0 stands for no badge chosen; the box returns to it after a check-out.
            QCOMPARE(w->Localiza->text(), u"0"_s);
            QVERIFY(w->DBGrid1->isEnabled());

            clickRow(w->DBGrid1, 0);
            QCOMPARE(w->wcracha(), 4);
            QCOMPARE(w->wcpf(), u"111"_s);
            QCOMPARE(w->lblNome->text(), u"ANA"_s);
            QCOMPARE(w->Localiza->text(), u"4"_s);
            // Byte for byte the stored JPEG, not one encoded again.
            QCOMPARE(w->Foto->picture().toJpeg(), photo(Qt::red));

            // A visitor without photo shows none, never the one before.
            clickRow(w->DBGrid1, 1);
            QCOMPARE(w->lblNome->text(), u"BRUNO"_s);
            QVERIFY(w->Foto->picture().isEmpty());
            clickRow(w->DBGrid1, 0);
            QCOMPARE(w->Foto->picture().toJpeg(), photo(Qt::red));

            QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
            QCOMPARE(m_answerer->texts(), QStringList{u"Confirma o Retorno do Cracha ?"_s});
            QCOMPARE(m_answerer->seen().first().caption, u"Confirm"_s);
            QCOMPARE(gridColumn(w->DBGrid1, 0), QStringList{u"9"_s});
            QCOMPARE(w->Localiza->text(), u"0"_s);
            QVERIFY(w->lblNome->text().isEmpty());
            QVERIFY(w->Foto->picture().isEmpty());
        });
        // Just badge 4 was closed. 0, 5 and 6 were not on the list, yet they are still open in the
        // table.
        QCOMPARE(openBadges(), (QStringList{u"0"_s, u"5"_s, u"6"_s, u"9"_s}));
        FDConnection other;
        m_desk.data->database().configure(&other);
        FDQuery closed(&other, {u"SELECT HORA_SAIDA FROM VISITAS WHERE CRACHA = 4"_s});
        closed.open();
        const QTime saida = QTime::fromString(closed.fieldByName(u"HORA_SAIDA"_s).toString(), u"HH:mm:ss"_s);
        QVERIFY(saida.isValid());
        // The time is taken at the check-out, so a few seconds of running time are allowed.
        QVERIFY(qAbs(saida.secsTo(QTime::currentTime())) < 10);
    }

    void checkOutByTypedNumberAndAnsweringNo()
    {
        start();
        visitor(u"111"_s, u"ANA"_s);
        visitor(u"222"_s, u"BRUNO"_s);
        visit(u"111"_s, 3);
        visit(u"222"_s, 8);
        withWindow<TFormCrachasAbertos>(FormPrincipal->btnBaixa, FormCrachasAbertos, [&](TFormCrachasAbertos *w) {
            // The box needs the focus first, since the number is looked up when the focus leaves
            // it, here through the press on the button.
            w->Localiza->setFocus();
            w->Localiza->setText(u"8"_s);
            m_answerer->answerWith(QMessageBox::No);
            QTest::mouseClick(w->BitBtn1, Qt::LeftButton);   // leaving the box looks 8 up
            QCOMPARE(w->lblNome->text(), u"BRUNO"_s);
            QCOMPARE(w->wcracha(), 8);
            QCOMPARE(openBadges(), (QStringList{u"3"_s, u"8"_s}));   // No: nothing changes
            QCOMPARE(w->Localiza->text(), u"8"_s);

            // A number no badge has, or letters, keep the current row.
            w->activateWindow();
            // The question box took the activation away. Without an active window the focus
            // changes below would not reach the fields.
            QVERIFY(QTest::qWaitForWindowActive(w));
            for (const QString &typed : {u"77"_s, u"abc"_s}) {
                w->Localiza->setFocus();
                w->Localiza->setText(typed);
                // Moving to the grid makes the box look up its text. 77 and abc both find nothing,
                // and the box goes back to 8, the row still selected.
                w->DBGrid1->setFocus(Qt::TabFocusReason);
                QCOMPARE(w->Localiza->text(), u"8"_s);
            }

            m_answerer->answerWith(QMessageBox::Yes);
            // The box was put back to 8 by the loop above, so the check-out closes that badge and
            // leaves 3.
            QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
            QCOMPARE(openBadges(), QStringList{u"3"_s});
        });
    }

    void failedCheckOutKeepsTheSelection()
    {
        start();
        visitor(u"111"_s, u"ANA"_s, photo(Qt::red));
        visit(u"111"_s, 4);
        m_answerer->answerWith(QMessageBox::Yes);
        withWindow<TFormCrachasAbertos>(FormPrincipal->btnBaixa, FormCrachasAbertos, [&](TFormCrachasAbertos *w) {
            clickRow(w->DBGrid1, 0);
            // The database goes away before the check-out.
            DM->FDConn->close();
            // A file that does not exist, so the connection cannot simply open again when the
            // check-out needs it.
            DM->FDConn->setParam(u"Database"_s, m_desk.data->database().folder() + u"/sumiu.fdb"_s);
            QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
            // The last text, because the confirmation question was answered and recorded before
            // it.
            QCOMPARE(m_answerer->texts().last(), u"Erro na Gravação e Baixa do Crachás."_s);
            QCOMPARE(w->Localiza->text(), u"4"_s);
            QCOMPARE(w->lblNome->text(), u"ANA"_s);
            QCOMPARE(w->Foto->picture().toJpeg(), photo(Qt::red));
            QCOMPARE(gridColumn(w->DBGrid1, 0), QStringList{u"4"_s});
            // The window keeps the selection in its own fields, so a failure must leave the
            // number, document, name, photo and list all as they were.
            QCOMPARE(w->wcracha(), 4);
            QCOMPARE(w->wcpf(), u"111"_s);

            // Back again: pressing once more closes the same badge.
            DM->FDConn->setParam(u"Database"_s, m_desk.data->database().path());
            // The answer Yes set at the start serves this second question too, and no row is
            // clicked again.
            QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
            QCOMPARE(gridColumn(w->DBGrid1, 0), QStringList{});
        });
        QCOMPARE(openBadges(), QStringList{});
    }

    void emptyListRefusesTheCheckOut()
    {
        start();
        withWindow<TFormCrachasAbertos>(FormPrincipal->btnBaixa, FormCrachasAbertos, [&](TFormCrachasAbertos *w) {
            QVERIFY(!w->DBGrid1->isEnabled());
            QCOMPARE(w->Localiza->text(), u"0"_s);
            // With the focus in the box, the press on the button also leaves it. With no rows to
            // look up, the 0 is cleared and the warning comes instead of the confirmation.
            w->Localiza->setFocus();
            QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
            QVERIFY(w->Localiza->text().isEmpty());
            QCOMPARE(m_answerer->texts(), QStringList{u"Escolha ou digite o Número do Crachá para Baixa !!!"_s});
        });
    }

    void searchByNameListsDetailsAndHandsOver()
    {
        start();
        visitor(u"111"_s, u"MARIA SILVA"_s, photo(Qt::green));
        visitor(u"222"_s, u"JOSÉ MARIA"_s);
        visitor(u"333"_s, u"PEDRO"_s);
        // A document stored with its dot, to have a fourth visitor whose document is not plain
        // digits.
        visitor(u"4.4"_s, u"MARIANA"_s);
        withWindow<TForm_LocalizaPorNome>(FormPrincipal->btnLocalizaNome, Form_LocalizaPorNome, [&](TForm_LocalizaPorNome *w) {
            QCOMPARE(w->windowTitle(), u"Localizar por Nome"_s);
            const QDate today = QDate::currentDate();
            // The dates start as the whole current month; in a February of 28 days that is 01/02
            // to 28/02.
            QCOMPARE(w->mskDataInicial->text(), QDate(today.year(), today.month(), 1).toString(u"dd/MM/yyyy"_s));
            QCOMPARE(w->mskDataFinal->text(),
                     QDate(today.year(), today.month(), today.daysInMonth()).toString(u"dd/MM/yyyy"_s));
            // A single dot is the label's text while no visitor is picked.
            QCOMPARE(w->lblNome->text(), u"."_s);

            // A click on the empty grid does nothing.
            clickRow(w->DBGrid1, 0);
            QCOMPARE(w->lblNome->text(), u"."_s);

            // Typed key by key rather than set, because the box turning the text into capitals is
            // part of what is checked.
            typeText(w->Localiza, u"maria"_s);
            QCOMPARE(w->Localiza->text(), u"MARIA"_s);
            QTest::mouseClick(w->btProcurar, Qt::LeftButton);
            QStringList names = gridColumn(w->DBGrid1, 1);
            names.sort();
            // The text is found anywhere in the name: at its start, at its end and inside MARIANA.
            // The names are sorted first so that the test does not depend on the order of the
            // rows.
            QCOMPARE(names, (QStringList{u"JOSÉ MARIA"_s, u"MARIA SILVA"_s, u"MARIANA"_s}));
            QCOMPARE(gridTitles(w->DBGrid1), (QStringList{u"CPF"_s, u"NOME"_s, u"EMPRESA"_s, u"VISITADO"_s,
                                                          u"TELEFONE"_s, u"URL_FOTO"_s}));

            const int maria = gridColumn(w->DBGrid1, 1).indexOf(u"MARIA SILVA"_s);
            clickRow(w->DBGrid1, maria);
            QCOMPARE(w->lblNome->text(),
                     u"Nome: MARIA SILVA  Empresa: EMPRESA 111  Visitado: SR. X  Telefone: 5555-111"_s);
            // The document kept for the other actions follows the row clicked.
            QCOMPARE(w->wcpf(), u"111"_s);
            QCOMPARE(w->Foto->picture().toJpeg(), photo(Qt::green));

            // Double click: the main window looks the visitor up behind.
            const QRect cell = w->DBGrid1->visualRect(w->DBGrid1->model()->index(maria, 0));
            // The double click works on the main window while this one stays open on top, so both
            // are checked before it closes.
            QTest::mouseDClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
            QCOMPARE(FormPrincipal->txtNome->text(), u"MARIA SILVA"_s);
            QCOMPARE(FormPrincipal->txtDocto->text(), u"111"_s);
            QVERIFY(w->isVisible());

            // Wildcards stay wildcards; an empty box lists everyone.
            w->Localiza->setText(u"MARI_"_s);
            QTest::mouseClick(w->btProcurar, Qt::LeftButton);
            // The underscore stands for one character, so MARI_ finds the three names with MARIA
            // and not PEDRO.
            QCOMPARE(w->DBGrid1->model()->rowCount(), 3);
            w->Localiza->clear();
            QTest::mouseClick(w->btProcurar, Qt::LeftButton);
            QCOMPARE(w->DBGrid1->model()->rowCount(), 4);
        });
    }

    // The same window finds the visitors of a car by its plate, written
    // either way; text that cannot begin a plate is said so.
    void searchByPlateFindsTheCarsVisitors()
    {
        start();
        visitor(u"111"_s, u"MARIA SILVA"_s);
        visitor(u"222"_s, u"JOSÉ MARIA"_s);
        visitor(u"333"_s, u"PEDRO"_s);
        visit(u"111"_s, 0);
        visit(u"222"_s, 0);
        visit(u"333"_s, 0);
        // 111 gets ABC1234, 222 gets ABC1C34 and 333 a plate with nothing in common with them. The
        // first two are one plate in both forms: the fifth character 2 becomes C, counting A as 0.
        m_desk.data->execute(u"UPDATE VISITAS SET PLACA = IIF(CPF = '111', 'ABC1234', IIF(CPF = '222', "_s
                             u"'ABC1C34', 'XYZ1K23'))"_s);
        withWindow<TForm_LocalizaPorNome>(FormPrincipal->btnLocalizaNome, Form_LocalizaPorNome, [&](TForm_LocalizaPorNome *w) {
            QVERIFY(w->rbNome->isVisible() && w->rbNome->isChecked());
            w->rbPlaca->click();
            QCOMPARE(w->Label1->text(), u"Digite a Placa a procurar:"_s);
            // Small letters and a dash, while the stored plates have neither.
            typeText(w->Localiza, u"abc-1234"_s);
            QTest::mouseClick(w->btProcurar, Qt::LeftButton);
            QStringList names = gridColumn(w->DBGrid1, 1);
            names.sort();
            QCOMPARE(names, (QStringList{u"JOSÉ MARIA"_s, u"MARIA SILVA"_s}));
            QVERIFY(m_answerer->texts().isEmpty());
            // Plates begin with three letters, so 12 cannot be the start of one. The message comes
            // up and the rows of the search before are taken away.
            w->Localiza->setText(u"12"_s);
            QTest::mouseClick(w->btProcurar, Qt::LeftButton);
            QCOMPARE(m_answerer->texts(), QStringList{u"Placa inválida: use AAA1A23 ou AAA-1234."_s});
            QCOMPARE(w->DBGrid1->model()->rowCount(), 0);
            w->rbNome->click();
            QCOMPARE(w->Label1->text(), u"Digite o Nome a procurar:"_s);
        });
    }

    void visitActionWritesThePhotoShown()
    {
        start();
        visitor(u"111"_s, u"COM FOTO"_s, photo(Qt::blue));
        visitor(u"222"_s, u"SEM FOTO"_s);
        visitor(u"333"_s, u"OUTRA FOTO"_s, photo(Qt::green));
        // Bytes that are no JPEG, so decoding fails when the row is picked, not when it is stored.
        visitor(u"444"_s, u"FOTO ESTRAGADA"_s, QByteArray("not a jpeg"));
        // The one visit in this test. The visitors with a photo have none, so their action ends in
        // the message that no visit was found.
        visit(u"222"_s, 0);
        const QString temp = QCoreApplication::applicationDirPath() + u"/Temp.jpg"_s;
        // A file left by an earlier run would make the checks on what was written meaningless.
        QFile::remove(temp);
        // Gives a marker instead of an empty array when the file cannot be opened, so a failed
        // comparison shows that it was missing.
        const auto written = [&temp] {
            QFile f(temp);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
        };
        withWindow<TForm_LocalizaPorNome>(FormPrincipal->btnLocalizaNome, Form_LocalizaPorNome, [&](TForm_LocalizaPorNome *w) {
            // No photo shown yet: the action stops.
            QTest::mouseClick(w->btFichaVisitante, Qt::LeftButton);
            QCOMPARE(m_answerer->seen().size(), 1);
            QCOMPARE(m_answerer->seen().first().caption, u"Quelmora"_s);
            // Kept so that the later presses without a photo can be compared with this one.
            const QString noPhoto = m_answerer->texts().first();
            QVERIFY(!QFile::exists(temp));

            // The search box is empty, so all four visitors are listed. Their rows are noted once
            // and used by pick(), which holds as long as no other search is made.
            QTest::mouseClick(w->btProcurar, Qt::LeftButton);
            const QStringList names = gridColumn(w->DBGrid1, 1);
            const auto pick = [&](const QString &name) { clickRow(w->DBGrid1, int(names.indexOf(name))); };

            // Photo, no photo, photo: the box and Temp.jpg follow the visitor picked.
            pick(u"COM FOTO"_s);
            m_answerer->clear();
            QTest::mouseClick(w->btFichaVisitante, Qt::LeftButton);
            // The photo is written before the visit is looked up: the file is there even though
            // this visitor has no visit.
            QCOMPARE(written(), photo(Qt::blue));
            QCOMPARE(m_answerer->texts(), QStringList{u"Não foi encontra registro de Visita com este CPF/RG !!!"_s});

            pick(u"SEM FOTO"_s);
            QVERIFY(w->Foto->picture().isEmpty());
            QCOMPARE(w->wcpf(), u"222"_s);
            m_answerer->clear();
            QTest::mouseClick(w->btFichaVisitante, Qt::LeftButton);
            // The action stops at the missing photo although this visitor does have a visit.
            QCOMPARE(m_answerer->texts(), QStringList{noPhoto});
            QCOMPARE(written(), photo(Qt::blue));   // the earlier file is left as it was

            pick(u"OUTRA FOTO"_s);
            QCOMPARE(w->Foto->picture().toJpeg(), photo(Qt::green));
            m_answerer->clear();
            QTest::mouseClick(w->btFichaVisitante, Qt::LeftButton);
            QCOMPARE(written(), photo(Qt::green));

            // An unreadable photo: its error, and no photo shown or written.
            m_answerer->clear();
            pick(u"FOTO ESTRAGADA"_s);
            // Picking the row is enough to bring up the error; the row is picked all the same, but
            // with an empty picture.
            QCOMPARE(m_answerer->seen().size(), 1);
            QVERIFY(m_answerer->texts().first().startsWith(u"JPEG error #"_s));
            QVERIFY(w->Foto->picture().isEmpty());
            m_answerer->clear();
            QTest::mouseClick(w->btFichaVisitante, Qt::LeftButton);
            QCOMPARE(m_answerer->texts(), QStringList{noPhoto});
            // Still the photo of the visitor before: without a photo shown, the action does not
            // touch the file.
            QCOMPARE(written(), photo(Qt::green));

            // The visit query follows the visitor picked.
            pick(u"SEM FOTO"_s);
            pick(u"COM FOTO"_s);
            m_answerer->clear();
            // A day that does not exist. The visitor picked has a photo, so the action gets past
            // that check and must end in exactly one message.
            w->mskDataFinal->setText(u"31/02/2026"_s);
            QTest::mouseClick(w->btFichaVisitante, Qt::LeftButton);
            QCOMPARE(m_answerer->seen().size(), 1);
            QCOMPARE(m_answerer->seen().first().caption, u"Quelmora"_s);
        });
        // Leaves nothing behind in the program's folder.
        QFile::remove(temp);
    }

    void openBadgesShowNoFaceForAVisitorWithoutAPhoto()
    {
        start();
        visitor(u"111"_s, u"ANA"_s, photo(Qt::red));
        // An empty photo rather than a null one. It must be treated as no photo, without the error
        // an unreadable one gives.
        visitor(u"222"_s, u"BRUNO"_s, QByteArray());
        visitor(u"333"_s, u"CAIO"_s, photo(Qt::green));
        visitor(u"444"_s, u"DORA"_s, QByteArray("not a jpeg"));
        // The badges run from 1 to 4 in the order of the visitors, so row 0 is ANA and row 3 is
        // DORA.
        visit(u"111"_s, 1);
        visit(u"222"_s, 2);
        visit(u"333"_s, 3);
        visit(u"444"_s, 4);
        withWindow<TFormCrachasAbertos>(FormPrincipal->btnBaixa, FormCrachasAbertos, [&](TFormCrachasAbertos *w) {
            clickRow(w->DBGrid1, 0);
            QCOMPARE(w->Foto->picture().toJpeg(), photo(Qt::red));
            clickRow(w->DBGrid1, 1);   // an empty photo
            QCOMPARE(w->lblNome->text(), u"BRUNO"_s);
            QVERIFY(w->Foto->picture().isEmpty());
            clickRow(w->DBGrid1, 2);
            QCOMPARE(w->Foto->picture().toJpeg(), photo(Qt::green));
            // Counted before the unreadable photo is picked, so the single message after it can
            // come from that row alone.
            QCOMPARE(m_answerer->seen().size(), 0);
            clickRow(w->DBGrid1, 3);   // unreadable
            QCOMPARE(m_answerer->seen().size(), 1);
            QVERIFY(w->Foto->picture().isEmpty());
            // Leaving the badge box shows the badge typed, with its photo or none.
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w));
            // The last row picked is badge 4. Typing 2 and leaving the box must move the selection
            // to BRUNO.
            w->Localiza->setFocus();
            w->Localiza->setText(u"2"_s);
            w->DBGrid1->setFocus(Qt::TabFocusReason);
            QCOMPARE(w->lblNome->text(), u"BRUNO"_s);
            QVERIFY(w->Foto->picture().isEmpty());
        });
    }

    void stripedRowsArePaleBlue()
    {
        start();
        for (int i = 1; i <= 3; ++i) {
            visitor(QString::number(i), u"V"_s + QString::number(i));
            visit(QString::number(i), i);
        }
        withWindow<TFormCrachasAbertos>(FormPrincipal->btnBaixa, FormCrachasAbertos, [&](TFormCrachasAbertos *w) {
            // The colour of a selected row would cover the stripe.
            w->DBGrid1->clearSelection();
            const QImage shot = w->DBGrid1->viewport()->grab().toImage();
            const auto background = [&](int row) {
                const QRect cell = w->DBGrid1->visualRect(w->DBGrid1->model()->index(row, 0));
                // Sampled two pixels inside the cell's left edge, clear of the text. The mask
                // drops the alpha byte, which rgb() includes and stripeRgb does not.
                return shot.pixelColor(cell.left() + 2, cell.center().y()).rgb() & 0xFFFFFF;
            };
            // Striping begins with the second record, so of the rows 0, 1 and 2 just the middle
            // one has the colour.
            QCOMPARE(background(1), DBGrid::stripeRgb);   // record 2
            QVERIFY(background(0) != DBGrid::stripeRgb);
            QVERIFY(background(2) != DBGrid::stripeRgb);
        });
    }

    void searchPaintsRestrictedVisitorsInRed()
    {
        start();
        // More visitors than the first batch of rows the search reads.
        for (int i = 1; i <= 260; ++i)
            visitor(QString::number(i), u"VISITANTE "_s + QString::number(i));
        // 2 and 3 are meant for the rows read first, 250 for those read by scrolling.
        const QSet<QString> restricted{u"2"_s, u"3"_s, u"250"_s};
        for (const QString &cpf : restricted)
            m_desk.storeRestriction(cpf, u"motivo"_s);
        // A restriction on a document no visitor has must not add a row or disturb the others.
        m_desk.storeRestriction(u"9999"_s, u"não cadastrado"_s);
        withWindow<TForm_LocalizaPorNome>(FormPrincipal->btnLocalizaNome, Form_LocalizaPorNome, [&](TForm_LocalizaPorNome *w) {
            QTableView *grid = w->DBGrid1;
            // Rows on screen holding red text, and those that should.
            const auto onScreen = [&](const QSet<QString> &shouldBeRed) {
                // A selected row is painted in the selection's colours, which would hide both the
                // red text and the stripe.
                grid->clearSelection();
                const QImage shot = grid->viewport()->grab().toImage();
                const QStringList documents = gridColumn(grid, 0);
                QStringList red, expected;
                for (int row = 0; row < documents.size(); ++row) {
                    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
                    // Rows scrolled out or cut off at the edge are not in the picture; they are
                    // left out of both lists.
                    if (!shot.rect().contains(cell))
                        continue;
                    bool found = false;
                    // Looks across the full width, since any column may show the text. Smoothed
                    // letters mix red with the background, so one strongly red pixel is enough to
                    // count the row.
                    for (int x = 0; x < shot.width() && !found; ++x)
                        for (int y = cell.top(); y <= cell.bottom() && !found; ++y) {
                            const QColor c = shot.pixelColor(x, y);
                            found = c.red() > 180 && c.green() < 80 && c.blue() < 80;
                        }
                    if (found)
                        red.append(documents.at(row));
                    if (shouldBeRed.contains(documents.at(row)))
                        expected.append(documents.at(row));
                }
                QVERIFY2(red.size() < documents.size(), "every row is red");
                // Both lists are built in row order from the same rows, so a row wrongly red fails
                // as surely as one that is not.
                QCOMPARE(red, expected);
                // The stripe stays under the second row.
                QCOMPARE(shot.pixelColor(grid->visualRect(grid->model()->index(1, 0)).topLeft() + QPoint(2, 2)).rgb()
                             & 0xFFFFFF,
                         DBGrid::stripeRgb);
            };
            // Every row read so far whose text is red.
            const auto redRows = [&] {
                QStringList out;
                // Asks the model for the text colour instead of looking at pixels, so rows out of
                // sight count too. The result is sorted as text: 2, 250, 3.
                for (int row = 0; row < grid->model()->rowCount(); ++row)
                    if (grid->model()->index(row, 0).data(Qt::ForegroundRole).value<QColor>() == QColor(Qt::red))
                        out.append(grid->model()->index(row, 0).data().toString());
                out.sort();
                return out;
            };
            QTest::mouseClick(w->btProcurar, Qt::LeftButton);
            // Proves that the search stopped at a first batch; otherwise the scrolling below would
            // test nothing.
            QVERIFY(grid->model()->rowCount() < 260);
            onScreen(restricted);

            // The rows read as the list scrolls are checked too.
            QTRY_VERIFY((grid->scrollToBottom(), grid->model()->rowCount() == 260));
            QTRY_COMPARE(redRows(), (QStringList{u"2"_s, u"250"_s, u"3"_s}));

            // A restriction added meanwhile counts at the next search.
            m_desk.storeRestriction(u"4"_s, u"motivo"_s);
            QTest::mouseClick(w->btProcurar, Qt::LeftButton);
            // The picture is taken of what is on screen, so the list goes back to its top, where
            // the second row must show its stripe.
            grid->scrollToTop();
            onScreen(restricted + QSet<QString>{u"4"_s});
        });

        // Opened again, the window shows the last search's rows as they stand now.
        m_desk.storeRestriction(u"5"_s, u"motivo"_s);
        FDConnection other;
        m_desk.data->database().configure(&other);
        // Lifted from outside the application, on another connection, while the window is closed.
        FDQuery lifted(&other, {u"DELETE FROM RESTRICOES WHERE CPF = '2'"_s});
        lifted.execute();
        withWindow<TForm_LocalizaPorNome>(FormPrincipal->btnLocalizaNome, Form_LocalizaPorNome, [&](TForm_LocalizaPorNome *w) {
            // No search is pressed here: the rows are there on opening. 2 is no longer red and 5
            // is new. 250 is still restricted but not expected, since nothing scrolls this time
            // and just the rows read so far are looked at.
            QStringList red;
            for (int row = 0; row < w->DBGrid1->model()->rowCount(); ++row) {
                const QModelIndex cell = w->DBGrid1->model()->index(row, 0);
                if (cell.data(Qt::ForegroundRole).value<QColor>() == QColor(Qt::red))
                    red.append(cell.data().toString());
            }
            red.sort();
            QCOMPARE(red, (QStringList{u"3"_s, u"4"_s, u"5"_s}));
        });
    }
};

// Runs the tests with an application object, the qApp that initTestCase() passes on.
QTEST_MAIN(TestBadges)
#include "tst_badges.moc"
