/*
 * Puts the visit statistics into two kinds of output, a PDF report and the sheets of a workbook,
 * under the same period and filter texts. For the PDF, layout() describes the pages and the
 * renderer draws them, each chart being built only when its drawing function is called. For the
 * workbook, folha() opens each sheet with the same head and the caller adds the rows below it. The
 * Spreadsheet comes from outside and is not closed here, so whoever made it must call close() once
 * the sheets are written.
 */
#include "util/RelatorioEstatisticas.h"

#include "data/DateText.h"
#include "ui/ReportColumns.h"
#include "ui/Spreadsheet.h"
#include "util/GraficosEstatisticas.h"

#include <QChart>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QPainter>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using GraficosEstatisticas::Grafico;
using Report::Element;
using VisitStatistics::Grouping;

namespace RelatorioEstatisticas {

namespace {

constexpr double larguraMm = 196.0;   // between the margins

// A chart drawn into its box as it would show on a screen of that shape,
// 760 pixels wide, scaled to the box: lines and texts stay lines and texts.
Element desenho(Grafico grafico, std::shared_ptr<const VisitStatistics::Result> resultado, double t,
                double alturaMm)
{
    Element e;
    e.kind = Element::Kind::Drawing;
    e.mm = QRectF(0, t, larguraMm, alturaMm);
    // The function runs after desenho() has returned, so it holds the shared pointer by value,
    // which keeps the figures alive until the last drawing.
    e.draw = [grafico, resultado](QPainter &painter, const QRectF &box) {
        // The height follows the box's shape: 196 x 118 mm gives 760 x 457.6 pixels. With equal
        // proportions the picture fills the box without being distorted. The box must have a width
        // above zero.
        const QSizeF tela(760.0, 760.0 * box.height() / box.width());
        QGraphicsScene cena;
        QChart *chart = GraficosEstatisticas::cria(grafico, *resultado);
        cena.addItem(chart);   // the scene owns it
        chart->setGeometry(QRectF(QPointF(0, 0), tela));
        cena.setSceneRect(QRectF(QPointF(0, 0), tela));
        cena.render(&painter, box, cena.sceneRect());
    };
    return e;
}

QString periodoDoGrafico(Grouping grouping)
{
    switch (grouping) {
    case Grouping::Week:
        return u"Por semana"_s;
    case Grouping::Month:
        return u"Por mês"_s;
    case Grouping::Day:
        break;
    }
    return u"Por dia"_s;
}

// A sheet of its columns under the title, the period and the filters; the
// columns' captions head its rows.
void folha(Spreadsheet &planilha, const Cabecalho &cabecalho, const QString &nome, const QString &titulo,
           const QList<Spreadsheet::Column> &colunas)
{
    // The sheet has to be added first, as the rows go to the current one. Title, period and
    // filters take rows 1 to 3, row 4 stays empty, the captions stand in row 5 and the data starts
    // in row 6.
    planilha.addSheet(nome, Spreadsheet::widths(colunas));
    planilha.addTitle(titulo);
    planilha.addRow({textoPeriodo(cabecalho.filtro)});
    planilha.addRow({textoFiltros(cabecalho)});
    planilha.skipRow();
    planilha.addHeading(Spreadsheet::captions(colunas));
}

} // namespace

QString textoPeriodo(const VisitStatistics::Filter &filtro)
{
    return u"Período: %1 a %2"_s.arg(DateText::format(filtro.first), DateText::format(filtro.last));
}

QString textoFiltros(const Cabecalho &cabecalho)
{
    return u"Local: %1    Portaria: %2"_s.arg(cabecalho.local.isEmpty() ? u"Todos"_s : cabecalho.local,
                                               cabecalho.filtro.gatehouse.isEmpty() ? u"Todas"_s
                                                                                     : cabecalho.filtro.gatehouse);
}

Report::Layout layout(const Cabecalho &cabecalho, const VisitStatistics::Result &resultado)
{
    // One copy of the figures is shared by all the chart drawings, so the layout may outlive the
    // caller's result.
    auto dados = std::make_shared<const VisitStatistics::Result>(resultado);
    Report::Layout layout;
    layout.jobName = u"Estatísticas de Visitas"_s;
    const double right = larguraMm;
    // The date of issue stands on the line of the period, from 120 to the right edge at 196, and
    // is aligned to that edge.
    layout.header = {
        25.0,
        {Report::bold(Report::label(u"Estatísticas de Visitas"_s, 16, 0, 1.0, 120.0, 7.5)),
         Report::label(textoPeriodo(cabecalho.filtro), 10, 0, 10.0, 120.0, 5.0),
         Report::label(textoFiltros(cabecalho), 10, 0, 15.5, 150.0, 5.0),
         Report::aligned(Report::label(u"Emitido em %1 %2"_s.arg(DateText::format(cabecalho.emitidoEm.date()),
                                                                 DateText::formatTime(cabecalho.emitidoEm.time())),
                                       10, 120.0, 10.0, right - 120.0, 5.0),
                         Qt::AlignRight),
         Report::rule(0, 22.5, right)}};

    Element pagina;
    pagina.kind = Element::Kind::PageNumber;
    // The two marks stay unfilled here, since the layout does not know the page count.
    pagina.text = u"Página %1 de %2"_s;
    pagina.fontPt = 8;
    pagina.align = Qt::AlignRight;
    pagina.mm = QRectF(right - 50.0, 2.0, 50.0, 4.4);
    layout.footer = {8.0, {pagina}};

    // The figures two by two, then each chart in a band of its own.
    const double w = right / 2;
    const QStringList textos{
        u"Visitas: %1"_s.arg(resultado.visits), u"Visitantes distintos: %1"_s.arg(resultado.visitors),
        u"Primeira visita no período: %1"_s.arg(resultado.firstVisits),
        u"Permanência média: %1"_s.arg(VisitStatistics::stayText(resultado.averageStayMinutes()))};
    Report::Section figuras;
    figuras.title.heightMm = 16.0;
    // The remainder picks the column and the whole division the row: the fourth text (i = 3) goes
    // to x = 98, y = 2.0 + 6.5 = 8.5. It ends at 14.5, inside the section's 16 mm, so a fifth text
    // would need a taller section.
    for (qsizetype i = 0; i < textos.size(); ++i)
        figuras.title.elements.append(
            Report::bold(Report::label(textos.at(i), 11, (i % 2) * w, 2.0 + (i / 2) * 6.5, w - 2, 6.0)));
    layout.sections.append(figuras);
    for (Grafico g : GraficosEstatisticas::todos) {
        // The 4 mm added to the section's height are the 2 mm above the drawing, given as its top,
        // and 2 mm below it.
        const double altura = g == Grafico::PorPeriodo || g == Grafico::Locais ? 118.0 : 110.0;
        Report::Section s;
        s.title = {altura + 4.0, {desenho(g, dados, 2.0, altura)}};
        layout.sections.append(s);
    }
    return layout;
}

void gravaPdf(const QString &path, const Cabecalho &cabecalho, const VisitStatistics::Result &resultado)
{
    // An earlier file must go first, or its size would let a failed rendering pass the check
    // below.
    QFile::remove(path);
    const Report::Renderer renderer(layout(cabecalho, resultado));
    renderer.renderToPdf(path);
    // A file that does not exist also has size 0, so this covers both a missing and an empty one.
    if (QFileInfo(path).size() <= 0)
        throw std::runtime_error(u"Não foi possível gravar o arquivo %1"_s.arg(path).toStdString());
}

void gravaPlanilhaGraficos(Spreadsheet &planilha, const Cabecalho &cabecalho,
                           const VisitStatistics::Result &resultado)
{
    // By period: the days each bar covers, as dates.
    const QString porPeriodo = periodoDoGrafico(resultado.grouping);
    // Taken from the chart's own series, so that sheet and chart carry the same title.
    const QString tituloPorPeriodo = GraficosEstatisticas::serie(Grafico::PorPeriodo, resultado).titulo;
    if (resultado.grouping == Grouping::Day) {
        // The columns have no field names because the rows are put together here; only captions
        // and widths are used. A single day needs one date, while weeks and months show the first
        // and the last day.
        const QList<Spreadsheet::Column> colunas{{QString(), u"Dia"_s, 14}, {QString(), u"Visitas"_s, 10}};
        folha(planilha, cabecalho, porPeriodo, tituloPorPeriodo, colunas);
        for (const VisitStatistics::PeriodBar &bar : resultado.byPeriod)
            planilha.addRow({bar.first, bar.visits});
    } else {
        const QList<Spreadsheet::Column> colunas{
            {QString(), u"Início"_s, 14}, {QString(), u"Fim"_s, 14}, {QString(), u"Visitas"_s, 10}};
        folha(planilha, cabecalho, porPeriodo, tituloPorPeriodo, colunas);
        for (const VisitStatistics::PeriodBar &bar : resultado.byPeriod)
            planilha.addRow({bar.first, bar.last, bar.visits});
    }

    const QList<std::pair<Grafico, QString>> outros{{Grafico::PorHora, u"Por hora"_s},
                                                    {Grafico::PorDiaSemana, u"Por dia da semana"_s},
                                                    {Grafico::Locais, u"Locais"_s},
                                                    {Grafico::Permanencia, u"Permanência"_s}};
    // These sheets repeat the chart's labels as text, so hour "07" keeps its zero. The axis titles
    // serve as captions, and places get a wider column for their names.
    for (const auto &[grafico, nome] : outros) {
        const GraficosEstatisticas::Serie s = GraficosEstatisticas::serie(grafico, resultado);
        const QList<Spreadsheet::Column> colunas{
            {QString(), s.eixoCategorias, grafico == Grafico::Locais ? 34.0 : 20.0}, {QString(), s.eixoValores, 10}};
        folha(planilha, cabecalho, nome, s.titulo, colunas);
        for (qsizetype i = 0; i < s.rotulos.size(); ++i)
            planilha.addRow({s.rotulos.at(i), s.valores.at(i)});
    }
}

void gravaPlanilhaVisitas(Spreadsheet &planilha, const Cabecalho &cabecalho, FDConnection &connection)
{
    // The same column list gives the widths, the captions and the fields read from each record,
    // which keeps the values under their headings.
    const QList<Spreadsheet::Column> colunas = Report::sheetColumns(Report::visitColumns());
    folha(planilha, cabecalho, u"Visitas"_s, u"Visitas do período"_s, colunas);
    // Each visit is written as it is read, so a long period does not have to fit in memory. An
    // exception from the query or the sheet ends the export.
    VisitStatistics::forEachVisit(connection, cabecalho.filtro, [&](const QSqlRecord &visita) {
        planilha.addRow(Spreadsheet::values(visita, colunas));
    });
}

} // namespace RelatorioEstatisticas
