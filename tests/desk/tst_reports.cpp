// The reports rendered to PDF from a real database and read back with
// pdftotext, and the windows that open them.
#include "../support/DeskFixture.h"

#include "data/FDQuery.h"
#include "data/StoredProc.h"
#include "data/U_DM.h"
#include "desk/DeskStartup.h"
#include "desk/devices/Jpeg.h"
#include "desk/reports/ReportLayouts.h"
#include "desk/reports/ReportPreview.h"
#include "desk/reports/uFormRelatorios.h"
#include "desk/uFormPrincipal.h"

#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString pdfText(const QString &pdf, int page)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, u"-f"_s, QString::number(page), u"-l"_s, QString::number(page), pdf, u"-"_s});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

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

class TestReports : public QObject
{
    Q_OBJECT

    DeskFixture m_desk;
    ModalAnswerer *m_answerer = nullptr;
    QTemporaryDir m_dir;

    void start()
    {
        QVERIFY(m_desk.start());
        m_answerer = m_desk.answerer.get();
    }

    static void visitor(const QString &cpf, const QString &nome, const QVariant &foto)
    {
        DeskFixture::storeVisitor(cpf, nome, foto, QString(u"EMPRESA DE "_s + nome.left(10)));
    }

    static void visit(const QString &cpf, QDate date, QTime time, int place = 1)
    {
        DeskFixture::storeVisit(cpf, 0, place, date, time);
    }

    // Runs steps on the preview the next action opens, saving it as PDF.
    QString withPreview(const std::function<void()> &action, int *pages = nullptr)
    {
        const QString pdf = m_dir.filePath(u"preview-%1.pdf"_s.arg(QDateTime::currentMSecsSinceEpoch()));
        bool seen = false;
        QTimer poll;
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
        return seen ? pdf : QString();
    }

private slots:
    void initTestCase()
    {
        DeskStartup::initialise(*qApp);
    }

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
        for (int i = 0; i < 25; ++i)
            visit(u"123456"_s, QDate(2026, 1, 1).addDays(i), QTime(8, i));
        visit(u"123456"_s, QDate(1999, 12, 31), QTime(9, 0));   // before 2000: not listed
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
        QCOMPARE(first.count(u"PORTARIA NORTE"_s), 24);
        QVERIFY(first.contains(u"01/01/2026"_s));
        QVERIFY(first.contains(u"08:00:00"_s));
        QCOMPARE(pdfText(pdf, 2).count(u"PORTARIA NORTE"_s), 1);
        QVERIFY(!first.contains(u"31/12/1999"_s));
        QVERIFY(FormPrincipal->txtDocto->text().isEmpty());   // LimpaDados ran
    }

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
        const QDate today = QDate::currentDate();
        for (int i = 0; i < 5; ++i)
            visit(u"1"_s, today, QTime(7 + i, 0), 1);
        visit(u"2"_s, today, QTime(18, 0), 2);

        int pages = 0;
        QString pdf;
        QTimer::singleShot(0, this, [&] {
            TForm_Relatorios *w = Form_Relatorios;
            QVERIFY(w);
            QCOMPARE(w->MaskEdit2->text(), today.toString(u"dd/MM/yyyy"_s));
            pdf = withPreview([w] { w->btImprimir->click(); }, &pages);

            // Only the visits at place 2.
            w->RadioGroup1->setItemIndex(1);
            emit w->RadioGroup1->itemClicked(1);
            QVERIFY(w->DBLookupComboBox_LocalVisitado->isVisible());
            w->btImprimir->click();   // no place chosen
            QCOMPARE(m_answerer->texts().last(), u"Não existe Visitas nesse Período !!!"_s);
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
            m_answerer->clear();
            w->btImprimir->click();
            QCOMPARE(m_answerer->texts(), QStringList{u"Não existe Visitas nesse Período !!!"_s});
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
        QCOMPARE(one.count(u"Nome:"_s), 5);
        QCOMPARE(two.count(u"Nome:"_s), 1);
        QVERIFY(one.contains(QRegularExpression(u"Total de visitas:\\s+5"_s)));
        QVERIFY(two.contains(QRegularExpression(u"Total de visitas:\\s+6"_s)));
        QVERIFY(two.contains(u"WWWW"_s));
        if (const QByteArray keep = qgetenv("QUELMORA_KEEP_REPORT"); !keep.isEmpty())
            QFile::copy(pdf, QString::fromLocal8Bit(keep));
    }

    void longPeriodReportReadsItsRowsAsItDraws()
    {
        start();
        visitor(u"1"_s, u"CONSTANTE"_s, QVariant());
        const QDate today = QDate::currentDate();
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
        QVERIFY(pdfText(pdf, 21).contains(u"01:40:00"_s));   // visit 101, in the second batch of rows
        QVERIFY(pdfText(pdf, 46).contains(QRegularExpression(u"Total de visitas:\\s+230\\b"_s)));
        QCOMPARE(DM->qryVisitasPorData->recordCount(), 230);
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
        DM->qryVisitasPorData->close();
        DM->qryVisitasPorData->setParam(0, today);
        DM->qryVisitasPorData->setParam(1, today);
        DM->qryVisitasPorData->open();
        const Report::Renderer report(ReportLayouts::visitantePorPeriodo(), DM->DS_VisitasPorData);
        ReportPreview preview(report);
        preview.show();
        QCOMPARE(preview.thumbnails()->count(), 2);
        QCOMPARE(preview.find(u"segundo"_s), 2);
        preview.goToPage(2);
        QCOMPARE(preview.currentPage(), 2);
        QCOMPARE(preview.find(u"NINGUÉM"_s), 0);
    }
};

QTEST_MAIN(TestReports)
#include "tst_reports.moc"
