// The utility's statistics tab on a real database whose every number is
// known: the figures, each chart's bars read from its series, the empty
// period, the PDF read back with pdftotext, the spreadsheet read back from
// its XML, and the window that grows with the charts.
#include "../support/UtilFixture.h"
#include "../support/XlsxReader.h"

#include "util/uEstatisticas.h"
#include "util/uPrincipal.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QValueAxis>
#include <QtTest>

using namespace Qt::StringLiterals;
using GraficosEstatisticas::Grafico;

namespace {

// A chart's bars, "label=value", in the order of its series (the places'
// horizontal bars from the top, the most visited first).
QStringList bars(QChartView *view)
{
    // value(0) gives null for a chart with no series, and qobject_cast passes that null on, so the
    // check below covers both an empty chart and a series that is not made of bars.
    QChart *chart = view->chart();
    auto *series = qobject_cast<QAbstractBarSeries *>(chart->series().value(0));
    // A readable marker instead of an empty list, so that a failed comparison tells a chart of the
    // wrong kind from one with no bars.
    if (!series || series->barSets().size() != 1)
        return {u"<no bar series>"_s};
    const QBarSet *set = series->barSets().first();
    QBarCategoryAxis *axis = nullptr;
    // Charts with many bars carry a QCategoryAxis, which is not a QBarCategoryAxis. For them axis
    // stays null and each entry comes out without its label, as "=2"; labels() reads those texts
    // instead.
    for (QAbstractAxis *a : chart->axes())
        if (auto *c = qobject_cast<QBarCategoryAxis *>(a))
            axis = c;
    QStringList out;
    for (int i = 0; i < set->count(); ++i)
        out.append(u"%1=%2"_s.arg(axis ? axis->at(i) : QString()).arg(set->at(i)));
    // A horizontal bar series draws its first category at the bottom, so its order is turned round
    // to read as the eye does, from the top.
    if (series->type() == QAbstractSeries::SeriesTypeHorizontalBar)
        std::reverse(out.begin(), out.end());
    return out;
}

// The counts alone, for charts whose bars have no label of their own or whose labels are checked
// elsewhere.
QList<int> values(QChartView *view)
{
    QList<int> out;
    // The last section is taken, so an "=" inside a label does no harm. The marker "<no bar
    // series>" has no "=" and becomes a single 0, which matches none of the longer lists expected
    // below.
    for (const QString &bar : bars(view))
        out.append(bar.section(u'=', -1).toInt());
    return out;
}

// The labels of a chart with many bars, under every few of them.
QStringList labels(QChartView *view)
{
    // The first QCategoryAxis found is enough. An empty list means the chart names its bars
    // through another kind of axis.
    for (QAbstractAxis *a : view->chart()->axes())
        if (auto *c = qobject_cast<QCategoryAxis *>(a))
            return c->categoriesLabels();
    return {};
}

// The chart's own title and its axes' titles.
QStringList titles(QChartView *view)
{
    // The chart's title comes first, then the axes in the order axes() gives them. The tests
    // expect the categories' axis before the counts', for the horizontal bars too.
    QStringList out{view->chart()->title()};
    for (QAbstractAxis *a : view->chart()->axes())
        out.append(a->titleText());
    return out;
}

} // namespace

// Each test starts the utility, stores its rows, opens the tab and counts a period through the
// real controls. m_answerer supplies the file names chosen and keeps the messages shown, so a test
// can check both what was said and that nothing was.
class TestUtilEstatisticas : public QObject, public UtilFixture
{
    Q_OBJECT

    TFrameEstatisticas *statisticsTab()
    {
        auto *tab = Form_Principal->findChild<TFrameEstatisticas *>(u"tabEstatisticas"_s);
        if (tab)
            Form_Principal->PageControl1->setCurrentWidget(tab);
        return tab;
    }

    // The tab made current and its first count (the default period) ended.
    TFrameEstatisticas *openTab()
    {
        auto *tab = Form_Principal->findChild<TFrameEstatisticas *>(u"tabEstatisticas"_s);
        if (!tab)
            return nullptr;
        // The spy has to exist before the tab is made current, because that change starts the
        // count and a signal sent before the spy listens would be lost.
        QSignalSpy done(tab, &TFrameEstatisticas::atualizado);
        Form_Principal->PageControl1->setCurrentWidget(tab);
        // Null is returned after a minute without the signal, so callers check the pointer before
        // using the tab.
        if (!done.wait(60000))
            return nullptr;
        return tab;
    }

    // Counts the period with the filters as a person would choose them.
    static bool count(TFrameEstatisticas *tab, QDate first, QDate last, const QString &place = u"Todos"_s,
                      const QString &gatehouse = u"Todas"_s)
    {
        tab->dtEstatInicio->setDate(first);
        tab->dtEstatFim->setDate(last);
        // findText gives -1 for a place not in the list, which would leave the box with no choice
        // instead of failing here. The text must match an entry exactly.
        tab->cboEstatLocal->setCurrentIndex(tab->cboEstatLocal->findText(place));
        // The box offers only the gatehouses of the period last counted, so count the period with
        // "Todas" before choosing one of them.
        tab->cboEstatPortaria->setCurrentIndex(tab->cboEstatPortaria->findText(gatehouse));
        QSignalSpy done(tab, &TFrameEstatisticas::atualizado);
        // The click is handled before mouseClick returns, so the state read next is the one the
        // tab took on starting the count.
        QTest::mouseClick(tab->btnAtualizar, Qt::LeftButton);
        // Counted on its own thread: the button waits for the end.
        const bool heldWhileCounting = !tab->btnAtualizar->isEnabled() && tab->emAndamento();
        // True needs all three: the button was held right after the click, the signal came within
        // a minute, and the button was free again by then. A click that starts no count gives
        // false at once, without waiting.
        return heldWhileCounting && done.wait(60000) && tab->btnAtualizar->isEnabled();
    }

    // Visitors A to F and their visits around the week of 2 to 15 March
    // 2026; their numbers are worked out beside each.
    void storeFixture()
    {
        QStringList statements;
        // Every visitor is registered with place 1, while the visits name places 1 to 5. The chart
        // of places can therefore only come out right if it counts the visit's place, not the
        // visitor's.
        for (const QString &cpf : {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s})
            statements.append(u"INSERT INTO VISITANTES (CPF, NOME, EMPRESA, ID_LOCAL_VISITADO, OBS) "_s
                              u"VALUES ('%1', 'VISITANTE %1', 'EMPRESA %1', 1, 'OBS %1')"_s.arg(cpf));
        // Each row is CPF, place, date, entry, badge, leaving time and gatehouse. Nine rows fall
        // in the period. Five stays count for the average: 10, 45.5, 150, 240 and 15 minutes,
        // about 460.5 in all, or 92 each. D's 20 minutes are left out for the badge 0; with them
        // the average would drop to 80.
        const QStringList visits{
            u"'A', 1, '2026-02-20', '09:00:00', 1, '09:30:00', 'PORTARIA OESTE'"_s,   // before the period
            u"'A', 1, '2026-03-02', '08:10:00', 5, '08:20:00', 'PORTARIA NORTE'"_s,   // 10 min
            u"'B', 2, '2026-03-02', '09:00:00', 6, '09:45:30', 'PORTARIA NORTE'"_s,   // 45.5 min
            u"'B', 2, '2026-03-04', '14:00:00', 7, '16:30:00', 'PORTARIA SUL'"_s,     // 150 min
            u"'C', 3, '2026-03-07', '14:59:59', 8, '19:00:00', 'PORTARIA SUL'"_s,     // 240 min 1 s
            u"'D', 2, '2026-03-15', '23:30:00', 0, '23:50:00', 'PORTARIA LESTE'"_s,   // no badge
            u"'E', 4, '2026-03-10', '10:00:00', 9, 'abc', 'PORTARIA LESTE'"_s,        // no time
            u"'E', 2, '2026-03-11', '11:00:00', 10, '10:00:00', 'PORTARIA LESTE'"_s,  // before the entry
            u"'A', 1, '2026-03-12', '07:00:00', 11, NULL, 'PORTARIA LESTE'"_s,        // inside
            u"'C', 5, '2026-03-13', '12:00:00', 12, '12:15:00', 'PORTARIA LESTE'"_s,  // 15 min
            u"'F', 1, '2026-03-16', '09:00:00', 13, '09:10:00', 'PORTARIA OESTE'"_s,  // the day after
        };
        // The row's text goes into the statement as SQL literals, quotes included, which is what
        // lets one row carry a bare NULL and another the text 'abc' as leaving time.
        for (const QString &v : visits)
            statements.append(u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, HORA_VISITA, CRACHA, "_s
                              u"HORA_SAIDA, PORTARIA, VISITADO, LIBERADO_POR, SITUACAO_CRACHA) VALUES ("_s
                              + v + u", 'SR. PRADO', 'ZELADOR', 'FECHADO')"_s);
        sql(statements);
    }

private slots:
    // Qt Test calls init and cleanup around each test function, so every test starts the utility
    // and stores its own rows.
    void init() { initFixture(); }
    void cleanup() { cleanupFixture(); }

    void figuresAndChartsOfAKnownPeriod()
    {
        start();
        // Two visits on either side of the default period's edge: today's is inside, and the one
        // 30 days ago falls one day before the start.
        sql({u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, HORA_VISITA, CRACHA, PORTARIA) "_s
             u"VALUES ('HOJE', 1, CURRENT_DATE, '09:00:00', 0, 'PORTARIA LESTE')"_s,
             u"INSERT INTO VISITAS (CPF, ID_LOCAL_VISITADO, DATA_VISITA, HORA_VISITA, CRACHA, PORTARIA) "_s
             u"VALUES ('ANTIGO', 1, DATEADD(-30 DAY TO CURRENT_DATE), '09:00:00', 0, 'PORTARIA LESTE')"_s});
        storeFixture();
        QCOMPARE(Form_Principal->PageControl1->tabText(Form_Principal->PageControl1->count() - 1),
                 u"Estatísticas"_s);
        TFrameEstatisticas *tab = openTab();
        QVERIFY(tab);
        // At first: the last 30 days by the server's date, counted at once.
        const QDate today = QDate::currentDate();
        QCOMPARE(tab->dtEstatFim->date(), today);
        // 29 days back, because both ends count: that makes 30 days with today.
        QCOMPARE(tab->dtEstatInicio->date(), today.addDays(-29));
        // Only HOJE is counted; a 2 here would mean that the period starts a day too early.
        QCOMPARE(tab->lblEstatVisitas->text(), u"Visitas: 1"_s);
        QCOMPARE(tab->cboEstatLocal->itemText(0), u"Todos"_s);
        QCOMPARE(tab->cboEstatLocal->itemText(1), u"ADMINISTRAÇÃO"_s);
        QCOMPARE(tab->cboEstatLocal->count(), 6);
        QCOMPARE(tab->cboEstatPortaria->itemText(0), u"Todas"_s);
        QCOMPARE(tab->btnAtualizar->text(), u"Atualizar"_s);
        QCOMPARE(tab->btnExportarPdf->text(), u"Exportar PDF"_s);
        QCOMPARE(tab->btnExportarPlanilha->text(), u"Exportar Planilha"_s);

        QVERIFY(count(tab, {2026, 3, 2}, {2026, 3, 15}));
        // No message was shown while the tab opened and counted.
        QCOMPARE(m_answerer->texts(), QStringList());
        QCOMPARE(tab->lblEstatVisitas->text(), u"Visitas: 9"_s);
        QCOMPARE(tab->lblEstatVisitantes->text(), u"Visitantes distintos: 5"_s);
        // B, C, D and E. A also came in the period, but A's first visit was on 20 February.
        QCOMPARE(tab->lblEstatPrimeiraVisita->text(), u"Primeira visita no período: 4"_s);
        // 460.5 minutes over five stays is 92.1, shown as whole minutes. The stays with no time,
        // with a leaving before the entry or with nobody gone yet are in the nine visits but not
        // in this average.
        QCOMPARE(tab->lblEstatPermanencia->text(), u"Permanência média: 1 h 32 min"_s);
        // The gatehouses of the period.
        QStringList gatehouses;
        for (int i = 0; i < tab->cboEstatPortaria->count(); ++i)
            gatehouses.append(tab->cboEstatPortaria->itemText(i));
        // In alphabetical order after "Todas". PORTARIA OESTE is absent because its two visits, on
        // 20 February and 16 March, lie outside the period.
        QCOMPARE(gatehouses, (QStringList{u"Todas"_s, u"PORTARIA LESTE"_s, u"PORTARIA NORTE"_s, u"PORTARIA SUL"_s}));

        QCOMPARE(titles(tab->grafico(Grafico::PorPeriodo)), (QStringList{u"Visitas por dia"_s, u"Dia"_s, u"Visitas"_s}));
        // One bar for each day from 2 to 15 March, with days without visits kept as zeros. Both
        // end days hold visits, so a period that dropped either end would fail here.
        QCOMPARE(values(tab->grafico(Grafico::PorPeriodo)), (QList<int>{2, 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 0, 1}));
        QCOMPARE(labels(tab->grafico(Grafico::PorPeriodo)).first(), u"02/03"_s);
        // Fourteen bars are few enough for each to have its label, unlike the 24 hours below.
        QCOMPARE(labels(tab->grafico(Grafico::PorPeriodo)).size(), 14);
        QCOMPARE(titles(tab->grafico(Grafico::PorHora)),
                 (QStringList{u"Visitas por hora do dia"_s, u"Hora de entrada"_s, u"Visitas"_s}));
        QList<int> hours(24, 0);
        // One visit in each of these hours. Hour 14 has two, since C's entry at 14:59:59 still
        // belongs to it and is not rounded up to 15.
        hours[7] = hours[8] = hours[9] = hours[10] = hours[11] = hours[12] = hours[23] = 1;
        hours[14] = 2;
        QCOMPARE(values(tab->grafico(Grafico::PorHora)), hours);
        // A label every third hour: 00, 03 ... 21.
        QCOMPARE(labels(tab->grafico(Grafico::PorHora)).first(), u"00"_s);
        QCOMPARE(labels(tab->grafico(Grafico::PorHora)).last(), u"21"_s);
        QCOMPARE(titles(tab->grafico(Grafico::PorDiaSemana)),
                 (QStringList{u"Visitas por dia da semana"_s, u"Dia da semana"_s, u"Visitas"_s}));
        // The week starts on Monday. 2 March is a Monday with two visits, and Wednesday's two are
        // those of 4 and 11 March.
        QCOMPARE(bars(tab->grafico(Grafico::PorDiaSemana)),
                 (QStringList{u"seg=2"_s, u"ter=1"_s, u"qua=2"_s, u"qui=1"_s, u"sex=1"_s, u"sáb=1"_s, u"dom=1"_s}));
        QCOMPARE(titles(tab->grafico(Grafico::Locais)),
                 (QStringList{u"Locais mais visitados"_s, u"Local"_s, u"Visitas"_s}));
        // By count from the highest, and the three places with one visit each in alphabetical
        // order.
        QCOMPARE(bars(tab->grafico(Grafico::Locais)),
                 (QStringList{u"BLOCO A - APARTAMENTOS=4"_s, u"ADMINISTRAÇÃO=2"_s, u"BLOCO B - APARTAMENTOS=1"_s,
                              u"MANUTENÇÃO=1"_s, u"SALÃO DE FESTAS=1"_s}));
        QCOMPARE(titles(tab->grafico(Grafico::Permanencia)),
                 (QStringList{u"Tempo de permanência"_s, u"Minutos de permanência"_s, u"Visitas"_s}));
        // A band includes its lower limit and not its upper one: C's stay of exactly 15 minutes
        // goes to "15 a 30 min". The stay of 240 minutes and 1 second goes to the last band. The
        // bars add up to five, the stays in the average.
        QCOMPARE(bars(tab->grafico(Grafico::Permanencia)),
                 (QStringList{u"0 a 15 min=1"_s, u"15 a 30 min=1"_s, u"30 a 60 min=1"_s, u"60 a 120 min=0"_s,
                              u"120 a 240 min=1"_s, u"240 min ou mais=1"_s}));

        // One gatehouse: the figures and charts of its visits only.
        QVERIFY(count(tab, {2026, 3, 2}, {2026, 3, 15}, u"Todos"_s, u"PORTARIA SUL"_s));
        // The choice is still in place after the count.
        QCOMPARE(tab->cboEstatPortaria->currentText(), u"PORTARIA SUL"_s);
        QCOMPARE(tab->lblEstatVisitas->text(), u"Visitas: 2"_s);
        // 150 minutes and 240 minutes 1 second average 195 minutes, or 3 h 15 min.
        QCOMPARE(tab->lblEstatPermanencia->text(), u"Permanência média: 3 h 15 min"_s);
        QCOMPARE(values(tab->grafico(Grafico::PorDiaSemana)), (QList<int>{0, 0, 1, 0, 0, 1, 0}));

        // A longer period by week, Monday to Sunday.
        QVERIFY(count(tab, {2026, 1, 7}, {2026, 4, 9}));
        QCOMPARE(tab->grafico(Grafico::PorPeriodo)->chart()->title(), u"Visitas por semana"_s);
        // 7 January is a Wednesday and 9 April a Thursday; the 93 days touch 14 weeks, the first
        // and last only in part.
        QCOMPARE(values(tab->grafico(Grafico::PorPeriodo)).size(), 14);
    }

    void emptyPeriodShowsEveryBarAtZero()
    {
        start();
        storeFixture();
        TFrameEstatisticas *tab = openTab();
        QVERIFY(tab);
        QVERIFY(count(tab, {2025, 6, 1}, {2025, 6, 30}));
        QCOMPARE(m_answerer->texts(), QStringList());
        QCOMPARE(tab->lblEstatVisitas->text(), u"Visitas: 0"_s);
        QCOMPARE(tab->lblEstatVisitantes->text(), u"Visitantes distintos: 0"_s);
        QCOMPARE(tab->lblEstatPrimeiraVisita->text(), u"Primeira visita no período: 0"_s);
        // With no stay to average the figure is a dash, not a time of zero.
        QCOMPARE(tab->lblEstatPermanencia->text(), u"Permanência média: -"_s);
        QCOMPARE(values(tab->grafico(Grafico::PorPeriodo)), QList<int>(30, 0));
        QCOMPARE(values(tab->grafico(Grafico::PorHora)), QList<int>(24, 0));
        QCOMPARE(values(tab->grafico(Grafico::PorDiaSemana)), QList<int>(7, 0));
        // The five places are shown even when none was visited.
        QCOMPARE(values(tab->grafico(Grafico::Locais)), QList<int>(5, 0));
        QCOMPARE(values(tab->grafico(Grafico::Permanencia)), QList<int>(6, 0));
        // The counts' axis still stands, from 0.
        auto *axis = qobject_cast<QValueAxis *>(tab->grafico(Grafico::PorHora)->chart()->axes(Qt::Vertical).value(0));
        QVERIFY(axis);
        QCOMPARE(axis->min(), 0.0);
        // With every count at zero the axis still needs a top above 0, or it would have no length
        // to draw.
        QVERIFY(axis->max() > 0);

        // A start after the end is said, and nothing is counted.
        tab->dtEstatInicio->setDate({2025, 7, 1});
        // The end is still 30 June from the count above, so the start is now one day later. The
        // button is clicked directly because count() expects a count to begin.
        QTest::mouseClick(tab->btnAtualizar, Qt::LeftButton);
        QCOMPARE(m_answerer->texts(), QStringList{u"A data inicial é posterior à data final."_s});
        QVERIFY(!tab->emAndamento());
    }

    void pdfShowsTheTitlesAndFigures()
    {
        start();
        storeFixture();
        TFrameEstatisticas *tab = openTab();
        QVERIFY(tab);
        QVERIFY(count(tab, {2026, 3, 2}, {2026, 3, 15}, u"Todos"_s, u"Todas"_s));
        const QString pdf = m_data->database().folder() + u"/estatisticas.pdf"_s;
        // The answer is set before the click, since the file is asked for while the click is being
        // handled.
        m_answerer->chooseFile(pdf);
        QTest::mouseClick(tab->btnExportarPdf, Qt::LeftButton);
        // Read straight after the click with no wait: the PDF is finished before the click
        // returns, unlike the spreadsheet, which is written on its own thread.
        QCOMPARE(m_answerer->texts().last(), u"Estatísticas exportadas para %1."_s.arg(pdf));
        QCOMPARE(m_answerer->seen().last().caption, u"Information"_s);
        // With this variable set to a folder, a copy is kept there for looking at. QFile::copy
        // does not replace a file that already exists.
        if (const QByteArray folder = qgetenv("QUELMORA_SCREENSHOTS"); !folder.isEmpty())
            QFile::copy(pdf, QString::fromLocal8Bit(folder) + u"/estatisticas.pdf"_s);
        const QString text = pdfText(pdf);
        // The heading, the filters, the four figures, the chart titles, and some texts from inside
        // the charts and the page footer. On failure the whole extracted text is printed beside
        // the one not found.
        for (const QString &expected :
             {u"Estatísticas de Visitas"_s, u"Período: 02/03/2026 a 15/03/2026"_s, u"Local: Todos"_s,
              u"Portaria: Todas"_s, u"Visitas: 9"_s, u"Visitantes distintos: 5"_s, u"Primeira visita no período: 4"_s,
              u"Permanência média: 1 h 32 min"_s, u"Visitas por dia"_s, u"Visitas por hora do dia"_s,
              u"Visitas por dia da semana"_s, u"Locais mais visitados"_s, u"Tempo de permanência"_s,
              u"Hora de entrada"_s, u"BLOCO A - APARTAMENTOS"_s, u"240 min ou mais"_s, u"Página 1 de"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u"\n"_s + text));
        const QRegularExpression issued(u"Emitido em (\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d)"_s);
        const QRegularExpressionMatch when = issued.match(text);
        QVERIFY2(when.hasMatch(), qPrintable(text));
        const QDateTime emitted = QDateTime::fromString(when.captured(1), u"dd/MM/yyyy HH:mm:ss"_s);
        // The time of issue is compared with the clock within two minutes either way. The date is
        // part of it, so a run across midnight passes too.
        QVERIFY(qAbs(emitted.secsTo(QDateTime::currentDateTime())) < 120);
        // Drawn as lines and text, not as pictures.
        QCOMPARE(pdfImages(pdf), 0);
    }

    void spreadsheetHoldsTheNumbersAndEveryVisit()
    {
        start();
        storeFixture();
        TFrameEstatisticas *tab = openTab();
        QVERIFY(tab);
        QVERIFY(count(tab, {2026, 3, 2}, {2026, 3, 15}));
        const QString path = m_data->database().folder() + u"/estatisticas.xlsx"_s;
        m_answerer->chooseFile(path);
        QTest::mouseClick(tab->btnExportarPlanilha, Qt::LeftButton);
        QVERIFY(tab->emAndamento() && !tab->btnAtualizar->isEnabled());   // written on its own thread
        QTRY_COMPARE_WITH_TIMEOUT(m_answerer->texts().last(), u"Planilha gravada em %1."_s.arg(path), 60000);
        QVERIFY(!tab->emAndamento() && tab->btnAtualizar->isEnabled());

        const XlsxReader xlsx(path);
        QVERIFY2(xlsx.isValid(), qPrintable(xlsx.error()));
        // A sheet for each of the five charts, then one with the visits themselves. The first
        // sheet's name follows the grouping, by day here and by week for the long period below.
        QCOMPARE(xlsx.sheetNames(), (QStringList{u"Por dia"_s, u"Por hora"_s, u"Por dia da semana"_s, u"Locais"_s,
                                                 u"Permanência"_s, u"Visitas"_s}));
        // The sheets share one layout: title, period and filters in rows 0 to 2, the column names
        // in row 4 and the data from row 5. That is the 5 in the sums below.
        const QList<QStringList> porDia = xlsx.rows(u"Por dia"_s);
        QCOMPARE(porDia.at(0), QStringList{u"Visitas por dia"_s});
        QCOMPARE(porDia.at(1), QStringList{u"Período: 02/03/2026 a 15/03/2026"_s});
        QCOMPARE(porDia.at(2), QStringList{u"Local: Todos    Portaria: Todas"_s});
        QCOMPARE(porDia.at(4), (QStringList{u"Dia"_s, u"Visitas"_s}));
        QCOMPARE(porDia.size(), 5 + 14);
        QCOMPARE(porDia.at(5), (QStringList{u"D:02/03/2026"_s, u"2"_s}));
        QCOMPARE(porDia.at(6), (QStringList{u"D:03/03/2026"_s, u"0"_s}));
        QCOMPARE(porDia.last(), (QStringList{u"D:15/03/2026"_s, u"1"_s}));
        const QList<QStringList> porHora = xlsx.rows(u"Por hora"_s);
        QCOMPARE(porHora.size(), 5 + 24);
        // Hour h stands in row 5 + h, so row 19 is hour 14, with its two visits.
        QCOMPARE(porHora.at(5 + 14), (QStringList{u"14"_s, u"2"_s}));
        QCOMPARE(xlsx.rows(u"Por dia da semana"_s).at(5 + 6), (QStringList{u"dom"_s, u"1"_s}));
        QCOMPARE(xlsx.rows(u"Locais"_s).mid(4),
                 (QList<QStringList>{{u"Local"_s, u"Visitas"_s}, {u"BLOCO A - APARTAMENTOS"_s, u"4"_s},
                                     {u"ADMINISTRAÇÃO"_s, u"2"_s}, {u"BLOCO B - APARTAMENTOS"_s, u"1"_s},
                                     {u"MANUTENÇÃO"_s, u"1"_s}, {u"SALÃO DE FESTAS"_s, u"1"_s}}));
        QCOMPARE(xlsx.rows(u"Permanência"_s).at(5 + 5), (QStringList{u"240 min ou mais"_s, u"1"_s}));

        // Every visit, dates and times as dates and times; a leaving text
        // that is no time stays as it was written.
        const QList<QStringList> visitas = xlsx.rows(u"Visitas"_s);
        QCOMPARE(visitas.at(4), (QStringList{u"Nome"_s, u"Entrada pela"_s, u"Local a visitar"_s, u"Empresa"_s,
                                             u"Docto"_s, u"Pessoa visitada"_s, u"Data visita"_s, u"Hora visita"_s,
                                             u"Saída visita"_s, u"Observações"_s}));
        // All nine visits are listed, including those left out of the average.
        QCOMPARE(visitas.size(), 5 + 9);
        QCOMPARE(visitas.at(5), (QStringList{u"VISITANTE A"_s, u"PORTARIA NORTE"_s, u"ADMINISTRAÇÃO"_s,
                                             u"EMPRESA A"_s, u"A"_s, u"SR. PRADO"_s, u"D:02/03/2026"_s,
                                             u"T:08:10:00"_s, u"T:08:20:00"_s, u"OBS A"_s}));
        // The rows go by date, not in the order stored: D's visit of the 15th was stored before
        // E's of the 10th but comes last. That puts E's first visit in the fifth data row, and
        // column 8 is the leaving time.
        QCOMPARE(visitas.at(5 + 4).value(8), u"abc"_s);   // 10/03, E
        QCOMPARE(visitas.at(5 + 6).value(8), QString());    // 12/03, A still inside
        QCOMPARE(visitas.last().value(6), u"D:15/03/2026"_s);

        // A long period gives its sheet by week, each week's first and last day.
        QVERIFY(count(tab, {2026, 1, 7}, {2026, 4, 9}));
        m_answerer->clear();
        const QString weeks = m_data->database().folder() + u"/semanas.xlsx"_s;
        m_answerer->chooseFile(weeks);
        QTest::mouseClick(tab->btnExportarPlanilha, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_answerer->texts().last(), u"Planilha gravada em %1."_s.arg(weeks), 60000);
        const XlsxReader byWeek(weeks);
        QCOMPARE(byWeek.sheetNames().first(), u"Por semana"_s);
        const QList<QStringList> semanas = byWeek.rows(u"Por semana"_s);
        QCOMPARE(semanas.at(4), (QStringList{u"Início"_s, u"Fim"_s, u"Visitas"_s}));
        // The first week is cut to the period: it starts on Wednesday 7 January and ends on Sunday
        // the 11th.
        QCOMPARE(semanas.at(5), (QStringList{u"D:07/01/2026"_s, u"D:11/01/2026"_s, u"0"_s}));
        // The ninth week holds the two visits of 2 March and those of the 4th and the 7th.
        QCOMPARE(semanas.at(5 + 8), (QStringList{u"D:02/03/2026"_s, u"D:08/03/2026"_s, u"4"_s}));
        // The last week is cut as well, ending on Thursday 9 April with the period.
        QCOMPARE(semanas.last(), (QStringList{u"D:06/04/2026"_s, u"D:09/04/2026"_s, u"0"_s}));
    }

    // The window grows from the size it was drawn at; the charts follow it
    // and stay readable at the smallest, the tab scrolling to show them.
    void windowGrowsAndTheChartsFollow()
    {
        start();
        storeFixture();
        TFrameEstatisticas *tab = openTab();
        QVERIFY(tab);
        QVERIFY(count(tab, {2026, 3, 2}, {2026, 3, 15}));
        QCOMPARE(Form_Principal->minimumSize(), QSize(789, 492));
        QCOMPARE(Form_Principal->size(), QSize(789, 492));
        // A margin of 16 on each side: 789 - 32 = 757 and 492 - 32 = 460.
        QCOMPARE(Form_Principal->PageControl1->geometry(), QRect(16, 16, 757, 460));
        // Lets the pending layout and resize events run, so the sizes read next are the settled
        // ones.
        QApplication::processEvents();
        for (Grafico g : GraficosEstatisticas::todos) {
            QChartView *view = tab->grafico(g);
            QVERIFY(view->width() >= 340);
            QVERIFY(view->height() >= 250);
            // The plot keeps room inside the chart after its title and axes.
            QVERIFY2(view->chart()->plotArea().width() > 150 && view->chart()->plotArea().height() > 100,
                     qPrintable(GraficosEstatisticas::nomeObjeto(g)));
        }
        // At the smallest size the charts are taller than the view and scroll down, but they must
        // never need scrolling sideways.
        QVERIFY(tab->scrollGraficos->verticalScrollBar()->maximum() > 0);
        QCOMPARE(tab->scrollGraficos->horizontalScrollBar()->maximum(), 0);
        // Kept to show below that the chart gains width when the window does.
        const int narrow = tab->grafico(Grafico::PorHora)->width();
        if (const QByteArray folder = qgetenv("QUELMORA_SCREENSHOTS"); !folder.isEmpty())
            Form_Principal->grab().save(QString::fromLocal8Bit(folder) + u"/estatisticas-789x492.png"_s);

        Form_Principal->resize(1366, 900);
        QApplication::processEvents();
        QCOMPARE(Form_Principal->PageControl1->geometry(), QRect(16, 16, 1366 - 32, 900 - 32));
        // Three columns now: the chart by hour and the one by weekday side by side, wider.
        QCOMPARE(tab->grafico(Grafico::PorHora)->y(), tab->grafico(Grafico::PorDiaSemana)->y());
        // Equal tops for these three charts mean that they share one row.
        QCOMPARE(tab->grafico(Grafico::PorHora)->y(), tab->grafico(Grafico::Locais)->y());
        QVERIFY(tab->grafico(Grafico::PorHora)->width() > narrow);
        // The chart by period takes the whole width of the visible area, across the columns.
        QCOMPARE(tab->grafico(Grafico::PorPeriodo)->width(), tab->scrollGraficos->viewport()->width());
        if (const QByteArray folder = qgetenv("QUELMORA_SCREENSHOTS"); !folder.isEmpty())
            Form_Principal->grab().save(QString::fromLocal8Bit(folder) + u"/estatisticas-1366x900.png"_s);
        // A size below the minimum is raised to it by Qt, so the window comes back to the size it
        // was drawn at.
        Form_Principal->resize(400, 300);
        QCOMPARE(Form_Principal->size(), QSize(789, 492));
    }
};

// Supplies main() with the application object the widgets need. The moc file is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestUtilEstatisticas)
#include "tst_util_estatisticas.moc"
