/*
 * Turns the counted visit figures into bar charts in two steps. serie() picks the titles, labels
 * and counts of one chart as plain data, and cria() builds the Qt chart from them, with bars,
 * fonts and axes. The two lists of a Serie go together by position, so whatever reorders one must
 * reorder the other. The spreadsheet export reads serie() too, so a change of label or title there
 * shows in the charts and in the sheets.
 */
#include "util/GraficosEstatisticas.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QHorizontalBarSeries>
#include <QValueAxis>

#include <algorithm>

using namespace Qt::StringLiterals;
using VisitStatistics::Grouping;

namespace GraficosEstatisticas {

namespace {

// Many bars (the days of a quarter, the hours of a day): a label under
// every few bars only, each with the room of its few, where a label per bar
// would be cut to the width of one. The bars stand at 0, 1, 2...
QCategoryAxis *eixoEspacado(const QStringList &rotulos, int cabem)
{
    // Each label is set on the value of its bar, and the range reaches half a bar past the first
    // and the last one: 24 labels give -0.5 to 23.5, so the outer bars are not cut in half. The
    // labels must differ from one another, as the axis takes a category name only once.
    auto *eixo = new QCategoryAxis;
    eixo->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    eixo->setStartValue(-0.5);
    eixo->setRange(-0.5, rotulos.size() - 0.5);
    // The label count divided by the room, rounded up: 24 hours with room for 8 give (24 + 7) / 8
    // = 3, so 00, 03 ... 21 are labelled; 90 days with room for 16 give 6. The minimum of 1 keeps
    // the loop moving when there are no labels.
    const qsizetype passo = qMax<qsizetype>(1, (rotulos.size() + cabem - 1) / cabem);
    for (qsizetype i = 0; i < rotulos.size(); i += passo)
        eixo->append(rotulos.at(i), double(i));
    eixo->setGridLineVisible(false);
    return eixo;
}

void eixoDeValores(QValueAxis *eixo, const QList<int> &valores, const QString &titulo)
{
    // Whole numbers on every tick: the top is a multiple of the four steps.
    const int maior = valores.isEmpty() ? 0 : *std::max_element(valores.begin(), valores.end());
    // Steps of 1, 2 or 5 times a power of ten.
    qint64 passo = 1;
    // The step goes 1, 2, 5, 10, 20, 50 and so on until four steps reach the highest count. For 37
    // it stops at 10, as 4 x 10 = 40, and the ticks are 0, 10, 20, 30, 40. With no visits the axis
    // still runs from 0 to 4. Multiplying before dividing keeps 2 x 5 / 2 exact in whole numbers.
    for (int i = 0; passo * 4 < maior; ++i)
        passo = passo * (i % 3 == 1 ? 5 : 2) / (i % 3 == 1 ? 2 : 1);
    const int topo = int(passo * 4);
    eixo->setRange(0, topo);
    // Four steps have five ticks, both ends included.
    eixo->setTickCount(5);
    eixo->setLabelFormat(u"%d"_s);
    eixo->setTitleText(titulo);
}

} // namespace

QStringList diasDaSemana()
{
    // Monday first; serie() pairs these with the weekday counts by position.
    return {u"seg"_s, u"ter"_s, u"qua"_s, u"qui"_s, u"sex"_s, u"sáb"_s, u"dom"_s};
}

QStringList faixasPermanencia()
{
    QStringList out;
    const auto &inicio = VisitStatistics::stayBucketStarts;
    // Each label runs from one start to the next, and the last start has no upper end, so there
    // are as many labels as starts. The list of starts must not be empty, because back() is read
    // below.
    for (size_t b = 0; b + 1 < inicio.size(); ++b)
        out.append(u"%1 a %2 min"_s.arg(inicio.at(b)).arg(inicio.at(b + 1)));
    out.append(u"%1 min ou mais"_s.arg(inicio.back()));
    return out;
}

QString nomeObjeto(Grafico grafico)
{
    switch (grafico) {
    case Grafico::PorPeriodo:
        return u"chartPorPeriodo"_s;
    case Grafico::PorHora:
        return u"chartPorHora"_s;
    case Grafico::PorDiaSemana:
        return u"chartPorDiaSemana"_s;
    case Grafico::Locais:
        return u"chartLocais"_s;
    case Grafico::Permanencia:
        break;
    }
    // Permanencia leaves the switch to end here, so every path returns a name.
    return u"chartPermanencia"_s;
}

Serie serie(Grafico grafico, const VisitStatistics::Result &r)
{
    Serie s;
    s.eixoValores = u"Visitas"_s;
    switch (grafico) {
    case Grafico::PorPeriodo:
        switch (r.grouping) {
        case Grouping::Day:
            s.titulo = u"Visitas por dia"_s;
            s.eixoCategorias = u"Dia"_s;
            break;
        case Grouping::Week:
            s.titulo = u"Visitas por semana"_s;
            s.eixoCategorias = u"Semana (início)"_s;
            break;
        case Grouping::Month:
            s.titulo = u"Visitas por mês"_s;
            s.eixoCategorias = u"Mês"_s;
            break;
        }
        for (const VisitStatistics::PeriodBar &bar : r.byPeriod) {
            // A bar is named by its first day. For 5 March 2024 the label is 03/2024 by month,
            // 05/03/24 by week and 05/03 by day.
            s.rotulos.append(r.grouping == Grouping::Month ? bar.first.toString(u"MM/yyyy"_s)
                             : r.grouping == Grouping::Week ? bar.first.toString(u"dd/MM/yy"_s)
                                                            : bar.first.toString(u"dd/MM"_s));
            s.valores.append(bar.visits);
        }
        break;
    case Grafico::PorHora:
        s.titulo = u"Visitas por hora do dia"_s;
        s.eixoCategorias = u"Hora de entrada"_s;
        for (int h = 0; h < 24; ++h) {
            // Padded to two digits: hour 7 becomes "07".
            s.rotulos.append(u"%1"_s.arg(h, 2, 10, QChar(u'0')));
            s.valores.append(r.byHour.at(size_t(h)));
        }
        break;
    case Grafico::PorDiaSemana:
        s.titulo = u"Visitas por dia da semana"_s;
        s.eixoCategorias = u"Dia da semana"_s;
        s.rotulos = diasDaSemana();
        s.valores = QList<int>(r.byWeekday.begin(), r.byWeekday.end());
        break;
    case Grafico::Locais:
        s.titulo = u"Locais mais visitados"_s;
        s.eixoCategorias = u"Local"_s;
        for (const VisitStatistics::PlaceBar &bar : r.places) {
            s.rotulos.append(bar.place);
            s.valores.append(bar.visits);
        }
        break;
    case Grafico::Permanencia:
        s.titulo = u"Tempo de permanência"_s;
        s.eixoCategorias = u"Minutos de permanência"_s;
        s.rotulos = faixasPermanencia();
        s.valores = QList<int>(r.byStay.begin(), r.byStay.end());
        break;
    }
    return s;
}

QChart *cria(Grafico grafico, const VisitStatistics::Result &resultado)
{
    const Serie s = serie(grafico, resultado);
    auto *chart = new QChart;
    chart->setTitle(s.titulo);
    // Sizes in pixels, not points: drawn on a page, the chart is scaled as a
    // picture of its on-screen size, and a point would count the page's dots.
    QFont fonteTitulo = chart->titleFont();
    fonteTitulo.setBold(true);
    fonteTitulo.setPixelSize(13);
    chart->setTitleFont(fonteTitulo);
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);

    auto *barras = new QBarSet(s.eixoValores);
    barras->setColor(QColor(0x2E, 0x5C, 0x8A));
    for (int v : s.valores)
        barras->append(v);
    // Places and stays have long labels: their bars lie down, the labels
    // beside them, the first one on top.
    const bool deitado = grafico == Grafico::Locais || grafico == Grafico::Permanencia;
    QAbstractBarSeries *serieBarras = deitado ? static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries)
                                              : static_cast<QAbstractBarSeries *>(new QBarSeries);
    serieBarras->append(barras);
    serieBarras->setBarWidth(0.75);
    chart->addSeries(serieBarras);

    QStringList rotulos = s.rotulos;
    // A vertical category axis counts from the bottom up, so labels and counts are both reversed
    // to bring the first on top: A, B, C are handed over as C, B, A. The set was filled in the
    // original order above and is emptied before it is filled again.
    if (deitado) {
        std::reverse(rotulos.begin(), rotulos.end());
        QList<int> valores = s.valores;
        std::reverse(valores.begin(), valores.end());
        barras->remove(0, barras->count());
        for (int v : valores)
            barras->append(v);
    }
    QAbstractAxis *categorias = nullptr;
    // Only these two thin out their labels, to about 8 hours or 16 periods; the others name every
    // bar.
    if (grafico == Grafico::PorPeriodo || grafico == Grafico::PorHora) {
        categorias = eixoEspacado(rotulos, grafico == Grafico::PorHora ? 8 : 16);
    } else {
        auto *eixo = new QBarCategoryAxis;
        eixo->append(rotulos);
        categorias = eixo;
    }
    QFont fonteRotulos = categorias->labelsFont();
    fonteRotulos.setPixelSize(10);
    categorias->setLabelsFont(fonteRotulos);
    categorias->setTitleText(s.eixoCategorias);
    auto *valores = new QValueAxis;
    eixoDeValores(valores, s.valores, s.eixoValores);
    valores->setLabelsFont(fonteRotulos);
    QFont fonteEixo = categorias->titleFont();
    fonteEixo.setPixelSize(11);
    fonteEixo.setBold(false);
    categorias->setTitleFont(fonteEixo);
    valores->setTitleFont(fonteEixo);

    // The axes and the series must be in the chart before they are attached to each other. The
    // chart then owns them, and deleting it frees them all.
    chart->addAxis(categorias, deitado ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(valores, deitado ? Qt::AlignBottom : Qt::AlignLeft);
    serieBarras->attachAxis(categorias);
    serieBarras->attachAxis(valores);
    return chart;
}

} // namespace GraficosEstatisticas
