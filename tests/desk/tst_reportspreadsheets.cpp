// "Salvar Planilha" of the desk's report preview on a real database: the
// period reports, the visit history and Pessoas no Local as .xlsx files,
// read back from their XML: the report's rows and columns, dates and times
// as spreadsheet dates and times, the title and filters first, no photo.
#include "../support/DeskFixture.h"
#include "../support/XlsxReader.h"

#include "data/FDQuery.h"
#include "data/StoredProc.h"
#include "data/U_DM.h"
#include "desk/DeskStartup.h"
#include "desk/badges/uFormCrachasAbertos.h"
#include "desk/reports/ReportPreview.h"
#include "desk/reports/uFormRelatorios.h"
#include "desk/uFormPrincipal.h"
#include "ui/Jpeg.h"

#include <QProcess>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;

// Drives the desk's windows as a user would and compares the cells of the files they save. Each
// test starts the desk through m_desk, stores visitors and visits, opens a window by its button
// and takes the file from spreadsheetOf, which returns an empty path when nothing was saved.
// XlsxReader then gives rows of strings in which D:, T: and DT: mark date, time and date-time
// cells. Modal windows hold up the click that opens them, so the steps inside them are queued
// beforehand with timers. cleanup() ends the desk after each test, so the tests share no visits by
// design.
class TestReportSpreadsheets : public QObject
{
    Q_OBJECT

    DeskFixture m_desk;
    // Holds the saved files until the test object is destroyed, when the folder is removed with
    // its contents.
    QTemporaryDir m_dir;
    // Numbers the files so that each save has a path of its own: QFile::exists() then proves this
    // save and not an earlier one. periodReports saves two in one run.
    int m_files = 0;

    // Saves the spreadsheet of the preview the action opens, through its
    // "Salvar Planilha", which stands right after "Salvar PDF".
    QString spreadsheetOf(const std::function<void()> &action)
    {
        const QString path = m_dir.filePath(u"planilha-%1.xlsx"_s.arg(++m_files));
        bool saved = false;
        QTimer poll;
        // A modal preview runs its own event loop inside action(), so the test can reach it only
        // from an event such as this timeout. Ticks that find no preview yet return, and the next
        // one looks again 10 ms later.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget());
            if (!preview)
                return;
            // Stopped before the save, because a dialog opened by the save may run events again
            // and another tick would enter this code a second time.
            poll.stop();
            QStringList texts;
            QAction *save = nullptr;
            for (QAction *a : preview->findChild<QToolBar *>()->actions()) {
                // Hidden actions are left out so that the positions compared below are those the
                // user sees. A visible separator still counts, with an empty text.
                if (!a->isVisible())
                    continue;
                texts.append(a->text());
                if (a->text() == u"Salvar Planilha"_s)
                    save = a;
            }
            if (save && texts.indexOf(u"Salvar Planilha"_s) == texts.indexOf(u"Salvar PDF"_s) + 1) {
                // The answer must be in place before the trigger: the file is looked for as soon
                // as trigger() returns, so choosing the name and writing happen within that call.
                m_desk.answerer->chooseFile(path);
                save->trigger();
                saved = QFile::exists(path);
            }
            // Closes the preview even when nothing was saved; otherwise action() would stay
            // blocked in it and the test would hang.
            preview->accept();
        });
        poll.start(10);
        action();
        // Covers an action that returned without opening a preview, where the timer is still
        // running.
        poll.stop();
        return saved ? path : QString();
    }

    // An .xlsx is a zip archive that keeps its pictures under xl/media, so a listing of the
    // entries is enough and nothing is extracted.
    static bool hasPictures(const QString &xlsx)
    {
        QProcess unzip;
        unzip.start(u"unzip"_s, {u"-l"_s, xlsx});
        unzip.waitForFinished(30000);
        return QString::fromUtf8(unzip.readAllStandardOutput()).contains(u"xl/media"_s);
    }

    static void closeVisit(const QString &cpf, int cracha, const QString &leaving)
    {
        StoredProc *sp = DM->SP_BaixaCracha;
        // The stored procedure object belongs to DM and is shared, so values left from an earlier
        // call are dropped before the new ones are set.
        sp->clearParams();
        sp->setParam(u"CPF"_s, cpf);
        sp->setParam(u"CRACHA"_s, cracha);
        sp->setParam(u"SITUACAO_CRACHA"_s, u"FECHADO"_s);
        sp->setParam(u"HORA_SAIDA"_s, leaving);
        sp->execProc();
    }

private slots:
    void initTestCase()
    {
        DeskStartup::initialise(*qApp);
    }

    // QtTest runs this after each test function, failed ones included, so a test that stops at a
    // QVERIFY still has its desk closed.
    void cleanup()
    {
        m_desk.finish();
    }

    void periodReports()
    {
        QVERIFY(m_desk.start());
        // The visitors get a real JPEG so that the check for no pictures means something: there is
        // a photo the sheet could have carried.
        QImage face(60, 80, QImage::Format_RGB888);
        face.fill(Qt::darkRed);
        DeskFixture::storeVisitor(u"111"_s, u"ANA LIMA"_s, Jpeg::encode(face, 90), u"VIDRAÇARIA ÔMEGA"_s);
        DeskFixture::storeVisitor(u"222"_s, u"BRUNO COSTA"_s, Jpeg::encode(face, 90));
        DeskFixture::storeVisit(u"111"_s, 3, 1, {2026, 3, 2}, {8, 0}, u"SÍNDICO"_s);
        // Only this visit is closed, so the sheet must show 09:15:30 as its leaving time and an
        // empty cell for BRUNO COSTA's.
        closeVisit(u"111"_s, 3, u"09:15:30"_s);
        DeskFixture::storeVisit(u"222"_s, 4, 2, {2026, 3, 3}, {14, 5}, u"ZELADOR"_s);
        DeskFixture::storeVisit(u"111"_s, 0, 2, {2026, 3, 9}, {10, 0});   // after the period
        m_desk.data->execute(u"UPDATE VISITAS SET PLACA = IIF(CPF = '111', 'XYZ9A12', 'ABC1234')"_s);

        QString period, atPlace;
        // Queued before the click below, which does not return until the reports window closes;
        // the lambda runs inside that window's loop. A QVERIFY failing here leaves only the
        // lambda, so the paths are checked again after the click.
        QTimer::singleShot(0, this, [&] {
            TForm_Relatorios *w = Form_Relatorios;
            QVERIFY(w);
            w->MaskEdit1->setText(u"01/03/2026"_s);
            w->MaskEdit2->setText(u"08/03/2026"_s);
            period = spreadsheetOf([w] { w->btImprimir->click(); });
            w->RadioGroup1->setItemIndex(1);
            // Emitted by hand, as a user's click would do, so that what is connected to the signal
            // runs for option 1 before the place is chosen.
            emit w->RadioGroup1->itemClicked(1);
            // Place 2 within the period leaves one visit: ANA LIMA's first was to place 1, and her
            // visit to place 2 falls on 9 March, a day too late.
            w->DBLookupComboBox_LocalVisitado->setKeyValue(2);
            atPlace = spreadsheetOf([w] { w->btImprimir->click(); });
            w->close();
        });
        FormPrincipal->btnRelatorios->click();
        QVERIFY(!period.isEmpty());
        QVERIFY(!atPlace.isEmpty());

        const XlsxReader xlsx(period);
        QVERIFY2(xlsx.isValid(), qPrintable(xlsx.error()));
        QCOMPARE(xlsx.sheetNames(), QStringList{u"Visitas por Data"_s});
        const QList<QStringList> rows = xlsx.rows(u"Visitas por Data"_s);
        QCOMPARE(rows.at(0), QStringList{u"Visitas por Data"_s});
        QCOMPARE(rows.at(1), QStringList{u"Período: 01/03/2026 a 08/03/2026"_s});
        QCOMPARE(rows.at(3), (QStringList{u"Nome"_s, u"Entrada pela"_s, u"Local a visitar"_s, u"Empresa"_s,
                                          u"Docto"_s, u"Pessoa visitada"_s, u"Data visita"_s, u"Hora visita"_s,
                                          u"Saída visita"_s, u"Observações"_s, u"Placa"_s}));
        // Comparing everything from row 4 to the end also proves that the visit of 9 March is
        // absent.
        QCOMPARE(rows.mid(4),
                 (QList<QStringList>{{u"ANA LIMA"_s, u"PORTARIA NORTE"_s, u"ADMINISTRAÇÃO"_s, u"VIDRAÇARIA ÔMEGA"_s,
                                      u"111"_s, u"SR. X"_s, u"D:02/03/2026"_s, u"T:08:00:00"_s, u"T:09:15:30"_s,
                                      u"observação"_s, u"XYZ9A12"_s},
                                     {u"BRUNO COSTA"_s, u"PORTARIA NORTE"_s, u"BLOCO A - APARTAMENTOS"_s,
                                      u"EMPRESA 222"_s, u"222"_s, u"SR. X"_s, u"D:03/03/2026"_s, u"T:14:05:00"_s,
                                      QString(), u"observação"_s, u"ABC1234"_s}}));
        QVERIFY(!hasPictures(period));

        const XlsxReader place(atPlace);
        // A sheet's name holds 31 characters at most: the title is in the first row.
        QCOMPARE(place.sheetNames(), QStringList{u"Por Período e Localidade"_s});
        // This title has 32 characters, one over the limit, hence the shorter sheet name.
        QCOMPARE(place.rows(place.sheetNames().first()).first(), QStringList{u"Visitas por Período e Localidade"_s});
        const QList<QStringList> placeRows = place.rows(place.sheetNames().first());
        QCOMPARE(placeRows.at(2), QStringList{u"Local: BLOCO A - APARTAMENTOS"_s});
        // The extra filter line for the place moves the first visit from row 4 to row 5, counted
        // from 0, so six rows mean exactly one visit.
        QCOMPARE(placeRows.size(), 5 + 1);
        QCOMPARE(placeRows.last().first(), u"BRUNO COSTA"_s);
    }

    // The sheet reads the report's statement again: its rows come in the
    // report's order (day, then hour), whatever order they were stored in.
    void periodSheetKeepsTheReportsOrder()
    {
        QVERIFY(m_desk.start());
        DeskFixture::storeVisitor(u"1"_s, u"ANA"_s, QVariant());
        DeskFixture::storeVisitor(u"2"_s, u"BRUNO"_s, QVariant());
        DeskFixture::storeVisitor(u"3"_s, u"CARLA"_s, QVariant());
        // Neither the order of storing, the names nor the hour alone gives the expected result: by
        // hour alone, 00:00:01 on 6 March would come first. The visits at 06:59 and 07:00 on 5
        // March test the hour within one day.
        DeskFixture::storeVisit(u"3"_s, 0, 1, {2026, 3, 5}, {7, 0});
        DeskFixture::storeVisit(u"1"_s, 0, 1, {2026, 3, 5}, {6, 59});
        DeskFixture::storeVisit(u"2"_s, 0, 1, {2026, 3, 4}, {23, 0});
        DeskFixture::storeVisit(u"1"_s, 0, 1, {2026, 3, 6}, {0, 0, 1});
        DeskFixture::storeVisit(u"2"_s, 0, 1, {2026, 3, 1}, {12, 0});

        QString path;
        QTimer::singleShot(0, this, [&] {
            TForm_Relatorios *w = Form_Relatorios;
            QVERIFY(w);
            w->MaskEdit1->setText(u"01/03/2026"_s);
            // The first and last visits fall on the period's own end days, 1 and 6 March, so both
            // ends must be included.
            w->MaskEdit2->setText(u"06/03/2026"_s);
            path = spreadsheetOf([w] { w->btImprimir->click(); });
            w->close();
        });
        FormPrincipal->btnRelatorios->click();
        QVERIFY(!path.isEmpty());
        const XlsxReader xlsx(path);
        QVERIFY2(xlsx.isValid(), qPrintable(xlsx.error()));
        QList<QStringList> visits;
        for (const QStringList &row : xlsx.rows(u"Visitas por Data"_s).mid(4))
            visits.append({row.value(0), row.value(6), row.value(7)});
        QCOMPARE(visits, (QList<QStringList>{{u"BRUNO"_s, u"D:01/03/2026"_s, u"T:12:00:00"_s},
                                             {u"BRUNO"_s, u"D:04/03/2026"_s, u"T:23:00:00"_s},
                                             {u"ANA"_s, u"D:05/03/2026"_s, u"T:06:59:00"_s},
                                             {u"CARLA"_s, u"D:05/03/2026"_s, u"T:07:00:00"_s},
                                             {u"ANA"_s, u"D:06/03/2026"_s, u"T:00:00:01"_s}}));
    }

    void visitHistory()
    {
        QVERIFY(m_desk.start());
        DeskFixture::storeVisitor(u"123456"_s, u"MARIA JOSÉ"_s, QVariant(), u"EMPRESA M"_s);
        DeskFixture::storeVisit(u"123456"_s, 0, 1, {2026, 1, 5}, {8, 30});
        DeskFixture::storeVisit(u"123456"_s, 0, 3, {2026, 2, 6}, {17, 45, 10});
        // A different plate for each place shows that each row carries its own visit's plate.
        m_desk.data->execute(u"UPDATE VISITAS SET PLACA = IIF(ID_LOCAL_VISITADO = 1, 'ABC1234', 'ABC1C34')"_s);
        FormPrincipal->txtDocto->setText(u"123456"_s);
        const QString path = spreadsheetOf([] { FormPrincipal->btnFichaVisitas->click(); });
        QVERIFY(!path.isEmpty());
        const XlsxReader xlsx(path);
        QVERIFY2(xlsx.isValid(), qPrintable(xlsx.error()));
        const QList<QStringList> rows = xlsx.rows(xlsx.sheetNames().value(0));
        QCOMPARE(rows.at(0), QStringList{u"Relatório de Visitas do Visitante"_s});
        QCOMPARE(rows.at(1), (QStringList{u"CPF"_s, u"123456"_s}));
        QCOMPARE(rows.at(2), (QStringList{u"NOME"_s, u"MARIA JOSÉ"_s}));
        QCOMPARE(rows.at(3), (QStringList{u"EMPRESA"_s, u"EMPRESA M"_s}));
        // The test sets no period, so this is the one the history uses by itself: from 01/01/2000
        // to today.
        QCOMPARE(rows.at(4), (QStringList{u"Período"_s, u"D:01/01/2000"_s,
                                          u"D:"_s + QDate::currentDate().toString(u"dd/MM/yyyy"_s)}));
        QCOMPARE(rows.at(6), (QStringList{u"Data"_s, u"Hora"_s, u"Local"_s, u"Portaria"_s, u"Placa"_s}));
        QList<QStringList> visits = rows.mid(7);
        // Makes the comparison independent of the sheet's order. The sort is by text, which suits
        // these dates because 05/01 comes before 06/02 as text too.
        std::sort(visits.begin(), visits.end());
        QCOMPARE(visits, (QList<QStringList>{
                             {u"D:05/01/2026"_s, u"T:08:30:00"_s, u"ADMINISTRAÇÃO"_s, u"PORTARIA NORTE"_s,
                              u"ABC1234"_s},
                             {u"D:06/02/2026"_s, u"T:17:45:10"_s, u"BLOCO B - APARTAMENTOS"_s, u"PORTARIA NORTE"_s,
                              u"ABC1C34"_s}}));
    }

    void whoIsInsideBothListsASheetEach()
    {
        // The desk's own gate is PORTARIA SUL while the visits were registered at PORTARIA NORTE,
        // so the heading and the gate column cannot be confused.
        QVERIFY(m_desk.start("NomePortaria=PORTARIA SUL\r\n"));
        const QDate today = QDate::currentDate();
        QImage face(64, 64, QImage::Format_RGB888);
        face.fill(Qt::darkGreen);
        DeskFixture::storeVisitor(u"101"_s, u"ANA LIMA"_s, Jpeg::encode(face, 90));
        DeskFixture::storeVisitor(u"102"_s, u"BRUNO COSTA"_s, QVariant());
        // Badge 7 puts this visit on the sheet of open badges; the next one, with badge 0, counts
        // as having none and goes to the other sheet.
        DeskFixture::storeVisit(u"101"_s, 7, 1, today, {8, 0}, u"SÍNDICO"_s);
        DeskFixture::storeVisit(u"102"_s, 0, 2, today, {0, 0, 1});
        m_desk.data->execute(u"UPDATE VISITAS SET PLACA = 'ABC1234' WHERE CPF = '101'"_s);
        QString path;
        QTimer::singleShot(0, this, [&] {
            QVERIFY(FormCrachasAbertos);
            path = spreadsheetOf([] { FormCrachasAbertos->btnImpressao->click(); });
            FormCrachasAbertos->close();
        });
        FormPrincipal->btnBaixa->click();
        QVERIFY(!path.isEmpty());
        const XlsxReader xlsx(path);
        QVERIFY2(xlsx.isValid(), qPrintable(xlsx.error()));
        QCOMPARE(xlsx.sheetNames(), (QStringList{u"Crachás em aberto"_s, u"Visitas de hoje sem crachá"_s}));
        const QList<QStringList> badges = xlsx.rows(u"Crachás em aberto"_s);
        QCOMPARE(badges.at(0), QStringList{u"Pessoas no Local - Crachás em aberto"_s});
        QCOMPARE(badges.at(1), QStringList{u"PORTARIA SUL"_s});
        QCOMPARE(badges.at(2).value(0), u"Emitido em"_s);
        // The time of issue cannot be known beforehand, so only the type of the cell and its day
        // are compared.
        QVERIFY(badges.at(2).value(1).startsWith(u"DT:"_s + today.toString(u"dd/MM/yyyy"_s)));
        QCOMPARE(badges.mid(5), (QList<QStringList>{{u"7"_s, u"ANA LIMA"_s, u"EMPRESA 101"_s, u"101"_s,
                                                      u"ADMINISTRAÇÃO"_s, u"D:"_s + today.toString(u"dd/MM/yyyy"_s),
                                                      u"T:08:00:00"_s, u"SR. X"_s, u"PORTARIA NORTE"_s,
                                                      u"SÍNDICO"_s, u"ABC1234"_s}}));
        const QList<QStringList> withoutBadge = xlsx.rows(u"Visitas de hoje sem crachá"_s);
        QCOMPARE(withoutBadge.at(4), (QStringList{u"Hora"_s, u"Nome"_s, u"Empresa"_s, u"Docto"_s, u"Local"_s,
                                                  u"Visitado"_s, u"Placa"_s, u"Portaria"_s}));
        // The plate is empty because the update above touched only visitor 101.
        QCOMPARE(withoutBadge.mid(5), (QList<QStringList>{{u"T:00:00:01"_s, u"BRUNO COSTA"_s, u"EMPRESA 102"_s,
                                                            u"102"_s, u"BLOCO A - APARTAMENTOS"_s, u"SR. X"_s,
                                                            QString(), u"PORTARIA NORTE"_s}}));
        QVERIFY(!hasPictures(path));
    }
};

// Supplies main(): it creates the application object and runs the private slots in the order they
// are declared.
QTEST_MAIN(TestReportSpreadsheets)
#include "tst_reportspreadsheets.moc"
