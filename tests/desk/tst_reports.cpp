// The reports rendered to PDF from a real database and read back with
// pdftotext, and the windows that open them.
#include "../support/DeskFixture.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/StoredProc.h"
#include "data/U_DM.h"
#include "desk/DeskStartup.h"
#include "desk/badges/uFormCrachasAbertos.h"
#include "desk/reports/ReportLayouts.h"
#include "desk/reports/ReportPageView.h"
#include "desk/reports/ReportPreview.h"
#include "desk/reports/uFormRelatorios.h"
#include "desk/uFormPrincipal.h"
#include "ui/Jpeg.h"

#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollBar>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Reads one page: -f and -l carry the same number, -layout keeps the printed columns side by side,
// and the final dash sends the text to standard output. If the tool cannot start or fails, the
// result is empty, so a check that some text is absent needs a check beside it that other text is
// present.
QString pdfText(const QString &pdf, int page)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, u"-f"_s, QString::number(page), u"-l"_s, QString::number(page), pdf, u"-"_s});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Every page's text, in page order.
QString pdfAllText(const QString &pdf)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The pictures the PDF draws (pdfimages lists one per line after two
// lines of headings).
int pdfImages(const QString &pdf)
{
    QProcess p;
    p.start(u"pdfimages"_s, {u"-list"_s, pdf});
    p.waitForFinished(30000);
    // Trimming drops the last line break, so it does not count as a line. Two photos give four
    // lines, and 4 - 2 = 2. No output at all still splits into one empty piece and gives -1, which
    // cannot pass for a page without pictures.
    return int(QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(u'\n').size()) - 2;
}

// True when the texts stand in this order in the text.
bool inOrder(const QString &text, const QStringList &texts)
{
    qsizetype at = 0;
    for (const QString &t : texts) {
        at = text.indexOf(t, at);
        if (at < 0)
            return false;
        // The search goes on after the match, so two expected texts cannot share characters, and a
        // text listed twice must stand twice on the page.
        at += t.size();
    }
    return true;
}

// Takes the number from pdfinfo's "Pages:" line: the six characters of the label are skipped, the
// rest of the line is cut at the line break and trimmed. Gives -1 when the line is missing, as
// when the file could not be read.
int pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(u"pdfinfo"_s, {pdf});
    p.waitForFinished(30000);
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    const qsizetype at = info.indexOf(u"Pages:"_s);
    return at < 0 ? -1 : info.mid(at + 6).section(u'\n', 0, 0).trimmed().toInt();
}

} // namespace

// Each test starts the desk, stores visitors and visits, presses the real buttons and reads the
// saved PDF back. The windows are modal, so a click returns only when its window has closed. Steps
// meant for the inside of a window are therefore put on a timer before the click and run in that
// window's own event loop. DM, FormPrincipal and the other forms are globals shared by the tests,
// which makes the pairing of start and cleanup matter.
class TestReports : public QObject
{
    Q_OBJECT

    DeskFixture m_desk;
    // Borrowed from m_desk, not owned. It is fetched again after each start, so a test that calls
    // m_desk.start itself must also set it.
    ModalAnswerer *m_answerer = nullptr;
    // Holds the saved PDFs and is deleted with the test object, so a report worth looking at must
    // be copied out.
    QTemporaryDir m_dir;

    void start()
    {
        QVERIFY(m_desk.start());
        m_answerer = m_desk.answerer.get();
    }

    // The company is made from the first ten characters of the name, so "BRUNO COSTA" works for
    // "EMPRESA DE BRUNO COST", the text the badge report is checked for. A null foto stores a
    // visitor without a photo.
    static void visitor(const QString &cpf, const QString &nome, const QVariant &foto)
    {
        DeskFixture::storeVisitor(cpf, nome, foto, QString(u"EMPRESA DE "_s + nome.left(10)));
    }

    // A visit with badge number 0, which the reports treat as a visit without a badge. Tests that
    // need a badge call storeVisit directly.
    static void visit(const QString &cpf, QDate date, QTime time, int place = 1)
    {
        DeskFixture::storeVisit(cpf, 0, place, date, time);
    }

    // Runs steps on the preview the next action opens, saving it as PDF.
    QString withPreview(const std::function<void()> &action, int *pages = nullptr)
    {
        // The milliseconds in the name keep apart the previews that one test saves one after the
        // other.
        const QString pdf = m_dir.filePath(u"preview-%1.pdf"_s.arg(QDateTime::currentMSecsSinceEpoch()));
        bool seen = false;
        QTimer poll;
        // The action blocks while the preview is open, so this timer does the work from inside the
        // preview's event loop. Until the preview is the active modal window the cast gives null
        // and the tick does nothing, for example while only the open-badges window is up.
        // Accepting the preview is what lets the action return.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget())) {
                seen = true;
                if (pages)
                    *pages = preview->renderer().pageCount();
                QCOMPARE(preview->searchBox()->placeholderText(), u"<Texto a localizar>"_s);
                preview->renderer().renderToPdf(pdf);
                preview->accept();
            }
        });
        poll.start(10);
        action();
        poll.stop();
        // An empty path means that no preview came up. Tests rely on this to show that a message
        // or an error took the preview's place.
        return seen ? pdf : QString();
    }

    // The server's clock stopped at one instant.
    static void fixServerClock(const QDateTime &at)
    {
        // Replaces the procedure in the test database with one that returns constants, so it needs
        // an open connection and must come after start. Only whole seconds are kept. Reports can
        // then be checked for an exact "Emitido em" time and a known "today".
        FDQuery ddl(DM->FDConn,
                    {u"CREATE OR ALTER PROCEDURE DATA_HORA_SERVER RETURNS (DATA DATE, HORA TIME) AS BEGIN"_s,
                     u"DATA = DATE '%1'; HORA = TIME '%2'; END"_s.arg(at.date().toString(Qt::ISODate),
                                                                     at.time().toString(u"HH:mm:ss"_s))});
        ddl.execute();
    }

    // Ends a visit through the data module's own stored procedure. That object is shared, so its
    // old parameters are cleared first. Badge 0 closes a visit that had no badge, as for visitor
    // 107.
    static void closeVisit(const QString &cpf, int cracha)
    {
        StoredProc *sp = DM->SP_BaixaCracha;
        sp->clearParams();
        sp->setParam(u"CPF"_s, cpf);
        sp->setParam(u"CRACHA"_s, cracha);
        sp->setParam(u"SITUACAO_CRACHA"_s, u"FECHADO"_s);
        sp->setParam(u"HORA_SAIDA"_s, u"12:00:00"_s);
        sp->execProc();
    }

    // Reads the first column, the badge number, row by row from the grid's model, so the result
    // also shows the order of the list.
    static QStringList listedBadges(TFormCrachasAbertos *w)
    {
        QStringList out;
        for (int r = 0; r < w->DBGrid1->model()->rowCount(); ++r)
            out.append(w->DBGrid1->model()->index(r, 0).data().toString());
        return out;
    }

    // Runs the steps inside the open-badges window, opened as the main
    // window opens it.
    void inOpenBadges(const std::function<void(TFormCrachasAbertos *)> &steps)
    {
        bool ran = false;
        // Queued before the click, so it fires once the window's event loop runs. Closing the
        // window at the end lets the click return, and ran then proves that the window really
        // opened.
        QTimer::singleShot(0, this, [&] {
            QVERIFY(FormCrachasAbertos);
            steps(FormCrachasAbertos);
            ran = true;
            FormCrachasAbertos->close();
        });
        FormPrincipal->btnBaixa->click();
        QVERIFY(ran);
    }

private slots:
    void initTestCase()
    {
        DeskStartup::initialise(*qApp);
    }

    // Qt Test calls this after each test, failed ones included, so the next start does not meet a
    // desk still running.
    void cleanup()
    {
        m_desk.finish();
    }

    void historyPrintsTwentyFourVisitsAPageUnderTheHeader()
    {
        start();
        QImage face(120, 120, QImage::Format_RGB888);
        face.fill(Qt::darkCyan);
        visitor(u"123456"_s, u"MARIA JOSÉ DA SILVA"_s, Jpeg::encode(face, 90));
        // Visits from 1 to 25 January at 08:00 to 08:24, one more than a page holds, so the second
        // page must carry exactly one.
        for (int i = 0; i < 25; ++i)
            visit(u"123456"_s, QDate(2026, 1, 1).addDays(i), QTime(8, i));
        visit(u"123456"_s, QDate(1999, 12, 31), QTime(9, 0));   // before 2000: not listed
        // The car of one visit.
        m_desk.data->execute(u"UPDATE VISITAS SET PLACA = 'ABC1D23' WHERE DATA_VISITA = '2026-01-02'"_s);
        FormPrincipal->txtDocto->setText(u"123.456"_s);        // typed with punctuation
        int pages = 0;
        const QString pdf = withPreview([] { FormPrincipal->btnFichaVisitas->click(); }, &pages);
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(pages, 2);
        QCOMPARE(pdfPages(pdf), 2);
        for (int page : {1, 2}) {
            const QString text = pdfText(pdf, page);
            QVERIFY(text.contains(u"Relatório de Visitas do Visitante"_s));
            QVERIFY(text.contains(u"MARIA JOSÉ DA SILVA"_s));
            QVERIFY(text.contains(u"123456"_s));
        }
        const QString first = pdfText(pdf, 1);
        // The gate's name is printed once per visit, so counting it counts the rows. Of 26 stored
        // visits, 24 and 1 are printed, and the one from 1999 is left out.
        QCOMPARE(first.count(u"PORTARIA NORTE"_s), 24);
        QVERIFY(first.contains(u"01/01/2026"_s));
        QVERIFY(first.contains(u"08:00:00"_s));
        QCOMPARE(first.count(u"ABC1D23"_s), 1);
        QCOMPARE(pdfText(pdf, 2).count(u"PORTARIA NORTE"_s), 1);
        QVERIFY(!first.contains(u"31/12/1999"_s));
        QVERIFY(FormPrincipal->txtDocto->text().isEmpty());   // LimpaDados ran
    }

    // Covers the two ways to get no report: an empty document field, then a document that has no
    // visits. After the second, both fields must be empty again.
    void historyMessages()
    {
        start();
        FormPrincipal->btnFichaVisitas->click();
        QCOMPARE(m_answerer->texts(), QStringList{u"Coloque algum Nro de Docto que já esteja cadastrado. !!!"_s});
        FormPrincipal->txtDocto->setText(u"NINGUEM"_s);
        FormPrincipal->txtNome->setText(u"X"_s);
        FormPrincipal->btnFichaVisitas->click();
        QCOMPARE(m_answerer->texts().last(), u"Não foi encontra registro de Visita com este CPF/RG !!!"_s);
        QVERIFY(FormPrincipal->txtDocto->text().isEmpty());
        QVERIFY(FormPrincipal->txtNome->text().isEmpty());
    }

    void periodReportFiveVisitsAPageWithARunningTotal()
    {
        start();
        QImage face(60, 80, QImage::Format_RGB888);
        face.fill(Qt::darkRed);
        visitor(u"1"_s, u"ANA"_s, Jpeg::encode(face, 90));
        visitor(u"2"_s, QString(60, u'W'), QByteArray("not a jpeg"));   // name at full length, photo unreadable
        // The report window opens with today as its end date, so visits stored for today are in
        // the period without typing any dates.
        const QDate today = QDate::currentDate();
        for (int i = 0; i < 5; ++i)
            visit(u"1"_s, today, QTime(7 + i, 0), 1);
        visit(u"2"_s, today, QTime(18, 0), 2);
        m_desk.data->execute(u"UPDATE VISITAS SET PLACA = 'ABC1234' WHERE CPF = '2'"_s);

        int pages = 0;
        QString pdf;
        // Runs inside the report window, which the click on btnRelatorios further down opens. The
        // previews open from within these steps, one event loop inside another, and the last step
        // closes the window so that the click can return.
        QTimer::singleShot(0, this, [&] {
            TForm_Relatorios *w = Form_Relatorios;
            QVERIFY(w);
            QCOMPARE(w->MaskEdit2->text(), today.toString(u"dd/MM/yyyy"_s));
            pdf = withPreview([w] { w->btImprimir->click(); }, &pages);

            // Only the visits at place 2.
            w->RadioGroup1->setItemIndex(1);
            // The signal is sent by hand, as a user's click on the second choice would send it,
            // and the place list must then show.
            emit w->RadioGroup1->itemClicked(1);
            QVERIFY(w->DBLookupComboBox_LocalVisitado->isVisible());
            w->btImprimir->click();   // no place chosen
            QCOMPARE(m_answerer->texts().last(), u"Não existe Visitas nesse Período !!!"_s);
            // Place 2 has only the visit of the second visitor, so one page is enough and ANA must
            // not be on it.
            w->DBLookupComboBox_LocalVisitado->setKeyValue(2);
            int placePages = 0;
            const QString placePdf = withPreview([w] { w->btImprimir->click(); }, &placePages);
            QCOMPARE(placePages, 1);
            const QString text = pdfText(placePdf, 1);
            QVERIFY(text.contains(u"Visitas por Período e Localidade"_s));
            QVERIFY(text.contains(u"observação"_s));
            QVERIFY(!text.contains(u"ANA"_s));

            // Start after end: nothing.
            w->RadioGroup1->setItemIndex(0);
            w->MaskEdit1->setText(today.addDays(1).toString(u"dd/MM/yyyy"_s));
            // Forgets the earlier messages, so the next comparison sees only the one for a period
            // that starts tomorrow and ends today.
            m_answerer->clear();
            w->btImprimir->click();
            QCOMPARE(m_answerer->texts(), QStringList{u"Não existe Visitas nesse Período !!!"_s});
            // February has no 31st, so this text fits the mask but is no date. It must end in the
            // message box with the caption "Quelmora".
            w->MaskEdit1->setText(u"31/02/2026"_s);
            w->btImprimir->click();
            QCOMPARE(m_answerer->seen().last().caption, u"Quelmora"_s);
            w->close();
        });
        FormPrincipal->btnRelatorios->click();
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(pages, 2);
        QCOMPARE(pdfPages(pdf), 2);
        const QString one = pdfText(pdf, 1), two = pdfText(pdf, 2);
        QVERIFY(one.contains(u"Visitas por Data"_s) && two.contains(u"Visitas por Data"_s));
        // "Nome:" is printed once per visit: six visits at five a page make 5 and 1. The total
        // runs on over the pages, so it reads 5 at the end of the first and 6 at the end of the
        // second.
        QCOMPARE(one.count(u"Nome:"_s), 5);
        QCOMPARE(two.count(u"Nome:"_s), 1);
        // The car's plate on a line of its own under each visit.
        QCOMPARE(one.count(u"Placa:"_s), 5);
        QVERIFY2(inOrder(two, {u"WWWW"_s, u"Placa:"_s, u"ABC1234"_s}), qPrintable(two));
        QVERIFY(one.contains(QRegularExpression(u"Total de visitas:\\s+5"_s)));
        QVERIFY(two.contains(QRegularExpression(u"Total de visitas:\\s+6"_s)));
        QVERIFY(two.contains(u"WWWW"_s));
        // Set this variable to a file path to keep the report for a look by eye. QFile::copy does
        // not overwrite, so an older copy there must be removed first.
        if (const QByteArray keep = qgetenv("QUELMORA_KEEP_REPORT"); !keep.isEmpty())
            QFile::copy(pdf, QString::fromLocal8Bit(keep));
    }

    void longPeriodReportReadsItsRowsAsItDraws()
    {
        start();
        visitor(u"1"_s, u"CONSTANTE"_s, QVariant());
        const QDate today = QDate::currentDate();
        // One visit a minute from 00:00 to 03:49. At five a page, 230 visits fill 46 pages
        // exactly.
        for (int i = 0; i < 230; ++i)
            visit(u"1"_s, today, QTime(0, 0).addSecs(i * 60));
        int pages = 0;
        QString pdf;
        QTimer::singleShot(0, this, [&] {
            // The preview draws the pages first; saving reads them again.
            pdf = withPreview([] { Form_Relatorios->btImprimir->click(); }, &pages);
            Form_Relatorios->close();
        });
        FormPrincipal->btnRelatorios->click();
        QCOMPARE(pages, 46);
        QCOMPARE(pdfPages(pdf), 46);
        QVERIFY(pdfText(pdf, 1).contains(QRegularExpression(u"Total de visitas:\\s+5\\b"_s)));
        // Twenty pages hold 100 visits, so page 21 begins with the one for i = 100, and 100
        // minutes after midnight is 01:40.
        QVERIFY(pdfText(pdf, 21).contains(u"01:40:00"_s));   // visit 101, in the second batch of rows
        QVERIFY(pdfText(pdf, 46).contains(QRegularExpression(u"Total de visitas:\\s+230\\b"_s)));
        QCOMPARE(DM->qryVisitasPorData->recordCount(), 230);
    }

    void whoIsInsideListsBadgesAndTodaysVisitsWithoutBadge()
    {
        // The setting names the gate, and the report must print that name in its heading. The
        // plain start helper takes no settings, so the answerer is fetched here by hand.
        QVERIFY(m_desk.start("NomePortaria=PORTARIA SUL\r\n"));
        m_answerer = m_desk.answerer.get();
        const QDate today(2026, 3, 10);
        fixServerClock(QDateTime(today, QTime(14, 30, 5)));
        QImage face(640, 480, QImage::Format_RGB888);
        face.fill(Qt::darkGreen);
        visitor(u"101"_s, u"ANA LIMA"_s, Jpeg::encode(face, 90));
        visitor(u"102"_s, u"BRUNO COSTA"_s, Jpeg::encode(face, 90));
        visitor(u"103"_s, u"CARLA DIAS"_s, Jpeg::encode(face, 90));
        visitor(u"104"_s, u"DANIEL REIS"_s, QVariant());
        visitor(u"105"_s, u"EVA ROCHA"_s, QVariant());
        visitor(u"106"_s, u"FÁBIO MELO"_s, QVariant());
        visitor(u"107"_s, u"GIL SOUZA"_s, QVariant());
        DeskFixture::storeVisit(u"101"_s, 7, 1, today, QTime(8, 0), u"SÍNDICO"_s);
        // Out since yesterday, at another place.
        DeskFixture::storeVisit(u"102"_s, 3, 2, today.addDays(-1), QTime(17, 45), u"ZELADOR"_s);
        DeskFixture::storeVisit(u"103"_s, 5, 1, today, QTime(9, 0), u"ZELADOR"_s);
        closeVisit(u"103"_s, 5);                                                    // came back
        DeskFixture::storeVisit(u"104"_s, 0, 1, today, QTime(10, 15), u"PORTEIRO"_s);
        DeskFixture::storeVisit(u"105"_s, 0, 1, today, QTime(9, 40), u"PORTEIRO"_s);
        DeskFixture::storeVisit(u"106"_s, 0, 1, today.addDays(-1), QTime(11, 0), u"PORTEIRO"_s);    // yesterday
        DeskFixture::storeVisit(u"107"_s, 0, 1, today, QTime(11, 0), u"PORTEIRO"_s);
        closeVisit(u"107"_s, 0);
        // The cars inside.
        m_desk.data->execute(u"UPDATE VISITAS SET PLACA = IIF(CPF = '101', 'ABC1234', 'XYZ9A12') "_s
                             u"WHERE CPF IN ('101', '105')"_s);

        // Prepared for the question that comes when badge 7 is returned at the end of the steps.
        m_answerer->answerWith(QMessageBox::Yes);
        inOpenBadges([&](TFormCrachasAbertos *w) {
            const QStringList listed = listedBadges(w);
            QCOMPARE(listed, (QStringList{u"3"_s, u"7"_s}));
            int pages = 0;
            const QString pdf = withPreview([w] { QTest::mouseClick(w->btnImpressao, Qt::LeftButton); }, &pages);
            QVERIFY(!pdf.isEmpty());
            QCOMPARE(pages, 1);
            QCOMPARE(pdfPages(pdf), 1);
            const QString text = pdfText(pdf, 1);
            // The order is part of the check. Badge 3 comes before badge 7, though 7 was stored
            // first, and the visits without a badge go by time, so EVA at 09:40 stands before
            // DANIEL at 10:15, though he was stored first.
            QVERIFY2(inOrder(text, {u"Pessoas no Local"_s, u"PORTARIA SUL"_s, u"Emitido em 10/03/2026 14:30:05"_s,
                                    u"Crachás em aberto"_s, u"BRUNO COSTA"_s, u"EMPRESA DE BRUNO COST"_s, u"102"_s,
                                    u"BLOCO A - APARTAMENTOS"_s, u"09/03/2026"_s, u"17:45:00"_s,
                                    u"PORTARIA NORTE"_s, u"ZELADOR"_s,
                                    u"ANA LIMA"_s, u"10/03/2026"_s, u"08:00:00"_s, u"SÍNDICO"_s, u"ABC1234"_s,
                                    u"Visitas de hoje sem crachá"_s, u"Placa"_s,
                                    u"09:40:00"_s, u"EVA ROCHA"_s, u"105"_s, u"XYZ9A12"_s,
                                    u"10:15:00"_s, u"DANIEL REIS"_s, u"104"_s,
                                    u"Total com crachá: 2"_s, u"Sem crachá hoje: 2"_s, u"Página 1 de 1"_s}),
                     qPrintable(text));
            // The badge numbers begin their lines, in badge order.
            const auto badgeLine = [&](int badge) {
                // Finds a line that begins with the number, followed by a space or the line's end,
                // so 3 does not match "30" or a 3 inside a date. Without the multiline option, ^
                // would match only at the start of the whole text.
                return text.indexOf(QRegularExpression(u"^\\s*%1(\\s|$)"_s.arg(badge),
                                                       QRegularExpression::MultilineOption));
            };
            QVERIFY(badgeLine(3) > text.indexOf(u"Crachás em aberto"_s));
            QVERIFY(badgeLine(7) > badgeLine(3));
            // CARLA gave her badge back, FÁBIO came yesterday without one and GIL's visit is
            // closed. "Nenhum." is the line for an empty section, and both sections have people
            // here.
            for (const QString &absent : {u"CARLA"_s, u"FÁBIO"_s, u"GIL"_s, u"Nenhum."_s})
                QVERIFY2(!text.contains(absent), qPrintable(absent));
            QCOMPARE(pdfImages(pdf), 2);   // the two photos; DANIEL and EVA print none

            // The window is as it was and still checks badges out.
            QCOMPARE(listedBadges(w), listed);
            QCOMPARE(m_answerer->seen().size(), 0);

            // The database goes away: the standard error box, no preview,
            // the list as it was.
            DM->FDConn->close();
            // With the connection closed and a file that does not exist as its database, the
            // report's next query has to fail. The real path is put back below, and the badge
            // return after it must work again.
            DM->FDConn->setParam(u"Database"_s, m_desk.data->database().folder() + u"/sumiu.fdb"_s);
            QVERIFY(withPreview([w] { w->btnImpressao->click(); }).isEmpty());
            QCOMPARE(m_answerer->seen().size(), 1);
            QCOMPARE(m_answerer->seen().first().caption, u"Quelmora"_s);
            QCOMPARE(m_answerer->seen().first().icon, QMessageBox::Critical);
            QCOMPARE(listedBadges(w), listed);
            DM->FDConn->setParam(u"Database"_s, m_desk.data->database().path());
            m_answerer->clear();
            // The list is 3, 7, so row 1 is badge 7. visualRect gives viewport coordinates, which
            // is why the click goes to the viewport and not to the grid.
            const QRect row7 = w->DBGrid1->visualRect(w->DBGrid1->model()->index(1, 0));
            QTest::mouseClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, row7.center());
            QCOMPARE(w->lblNome->text(), u"ANA LIMA"_s);
            QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
            QCOMPARE(m_answerer->texts(), QStringList{u"Confirma o Retorno do Cracha ?"_s});
            QCOMPARE(listedBadges(w), QStringList{u"3"_s});
        });
    }

    void whoIsInsideRunsOverPagesReadingRowsAsItDraws()
    {
        start();
        fixServerClock(QDateTime(QDate(2026, 3, 10), QTime(7, 0)));
        QStringList names;
        for (int i = 1; i <= 45; ++i) {
            // Two digits keep one name from being the start of another: "PESSOA 1" would also be
            // found in "PESSOA 10".
            names.append(u"PESSOA %1"_s.arg(i, 2, 10, QChar(u'0')));
            visitor(QString::number(1000 + i), names.last(), QVariant());
            // Badges run from 99 down to 55 while the names count up, so badge order is the
            // reverse of the order of storing. The visits are dated the day before the fixed
            // clock.
            DeskFixture::storeVisit(QString::number(1000 + i), 100 - i, 1, QDate(2026, 3, 9), QTime(8, 0),
                                    u"PORTEIRO"_s);
        }
        std::reverse(names.begin(), names.end());   // badge order: 55 (PESSOA 45) first
        inOpenBadges([&](TFormCrachasAbertos *w) {
            int pages = 0;
            const QString pdf = withPreview([w] { w->btnImpressao->click(); }, &pages);
            // Seven blocks under the first title, eight on each later page.
            QCOMPARE(pages, 6);
            QCOMPARE(pdfPages(pdf), 6);
            QVERIFY(inOrder(pdfAllText(pdf), names));
            for (int page = 1; page <= 6; ++page) {
                const QString text = pdfText(pdf, page);
                QVERIFY(text.contains(u"Pessoas no Local"_s));
                QVERIFY(text.contains(u"Página %1 de 6"_s.arg(page)));
                // Comparing with page == 6 also checks that the other pages lack the total. The
                // next line does the same for the section title on page 1.
                QCOMPARE(text.contains(u"Total com crachá: 45"_s), page == 6);
                QCOMPARE(text.contains(u"Crachás em aberto"_s), page == 1);
            }
            QCOMPARE(pdfText(pdf, 1).count(u"Liberado por:"_s), 7);
            QVERIFY(inOrder(pdfText(pdf, 6),
                            {u"PESSOA 01"_s, u"Visitas de hoje sem crachá"_s, u"Nenhum."_s,
                             u"Sem crachá hoje: 0"_s}));
        });
        // Nothing is kept once the preview is closed.
        QCOMPARE(DM->qryPessoasComCracha->recordCount(), 0);
    }

    // One visitor has returned the badge and the other came yesterday without one, so nobody
    // counts as inside and a message replaces the preview. A visit stored while the window is open
    // must then show up, which needs the button to read the database afresh on each click.
    void whoIsInsideWithNobodyOrNoBadgeOut()
    {
        start();
        const QDate today(2026, 3, 10);
        fixServerClock(QDateTime(today, QTime(18, 0)));
        visitor(u"1"_s, u"SAIU"_s, QVariant());
        visitor(u"2"_s, u"ONTEM"_s, QVariant());
        DeskFixture::storeVisit(u"1"_s, 4, 1, today, QTime(8, 0), u"PORTEIRO"_s);
        closeVisit(u"1"_s, 4);
        DeskFixture::storeVisit(u"2"_s, 0, 1, today.addDays(-1), QTime(8, 0), u"PORTEIRO"_s);
        inOpenBadges([&](TFormCrachasAbertos *w) {
            QVERIFY(withPreview([w] { w->btnImpressao->click(); }).isEmpty());
            QCOMPARE(m_answerer->texts(), QStringList{u"Não há pessoas registradas no local."_s});
            QCOMPARE(m_answerer->seen().first().caption, u"Information"_s);

            // Someone without a badge came in today.
            DeskFixture::storeVisit(u"2"_s, 0, 1, today, QTime(17, 59), u"PORTEIRO"_s);
            const QString pdf = withPreview([w] { w->btnImpressao->click(); });
            QVERIFY(inOrder(pdfText(pdf, 1), {u"Crachás em aberto"_s, u"Nenhum."_s, u"Visitas de hoje sem crachá"_s,
                                              u"17:59:00"_s, u"ONTEM"_s, u"Total com crachá: 0"_s,
                                              u"Sem crachá hoje: 1"_s}));

        });
    }

    void previewSearchFindsThePage()
    {
        start();
        visitor(u"1"_s, u"PRIMEIRO"_s, QVariant());
        visitor(u"2"_s, u"SEGUNDO"_s, QVariant());
        const QDate today = QDate::currentDate();
        for (int i = 0; i < 5; ++i)
            visit(u"1"_s, today, QTime(7, i));
        visit(u"2"_s, today, QTime(9, 0));
        // No window is involved: the shared query is closed, given today as both ends of the
        // period and opened again, and the renderer reads its rows from the data source.
        DM->qryVisitasPorData->close();
        DM->qryVisitasPorData->setParam(u"D1"_s, today);
        DM->qryVisitasPorData->setParam(u"D2"_s, today);
        DM->qryVisitasPorData->open();
        const Report::Renderer report(ReportLayouts::visitantePorPeriodo(), DM->DS_VisitasPorData);
        ReportPreview preview(report);
        preview.show();
        QCOMPARE(preview.thumbnails()->count(), 2);
        // The search ignores case and gives a page number counted from 1, or 0 when nothing is
        // found. Five visits of PRIMEIRO fill page 1, so SEGUNDO is on page 2.
        QCOMPARE(preview.find(u"segundo"_s), 2);
        preview.goToPage(2);
        QCOMPARE(preview.currentPage(), 2);
        // Pages count from 1 and thumbnail rows from 0, so page 2 is row 1.
        QCOMPARE(preview.thumbnails()->currentRow(), 1);
        QCOMPARE(preview.find(u"NINGUÉM"_s), 0);

        // Scrolling the pages back to the top makes the first one current.
        auto *view = preview.findChild<ReportPageView *>();
        QVERIFY(view);
        // The window must be on screen before the scrolling and the picture below, which depend on
        // the view's real size.
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        view->verticalScrollBar()->setValue(0);
        QCOMPARE(preview.currentPage(), 1);
        QCOMPARE(preview.thumbnails()->currentRow(), 0);
        // The page in sight is drawn: its title's black letters show.
        const QImage shot = view->viewport()->grab().toImage();
        bool black = false;
        // Stops at the first nearly black pixel, below 40 on the 0 to 255 grey scale. A page left
        // blank would have none.
        for (int y = 0; y < shot.height() && !black; ++y)
            for (int x = 0; x < shot.width() && !black; ++x)
                black = qGray(shot.pixel(x, y)) < 40;
        QVERIFY(black);
    }
};

// Makes the QApplication that the windows need and runs the private slots as tests. The moc file
// is included below because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestReports)
#include "tst_reports.moc"
