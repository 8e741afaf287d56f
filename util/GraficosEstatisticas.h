#pragma once

#include "data/VisitStatistics.h"

#include <QList>
#include <QString>
#include <QStringList>

class QChart;

// The five charts of the statistics, built from the figures the database
// counted: the same charts in the tab and on the PDF's pages.
namespace GraficosEstatisticas {

enum class Grafico { PorPeriodo, PorHora, PorDiaSemana, Locais, Permanencia };
inline constexpr Grafico todos[] = {Grafico::PorPeriodo, Grafico::PorHora, Grafico::PorDiaSemana, Grafico::Locais,
                                    Grafico::Permanencia};

// A chart's numbers: one bar per label, in order.
struct Serie
{
    QString titulo;
    QString eixoCategorias;   // the axis of the labels
    QString eixoValores;      // the axis of the counts
    QStringList rotulos;
    QList<int> valores;
};

Serie serie(Grafico grafico, const VisitStatistics::Result &resultado);

// A new chart (the caller owns it): titled, its axes titled, horizontal
// bars for the places. Labels that would not fit are thinned out.
QChart *cria(Grafico grafico, const VisitStatistics::Result &resultado);

// The name a chart's widget takes in the tab ("chartPorHora", ...).
QString nomeObjeto(Grafico grafico);

QStringList diasDaSemana();          // "seg" ... "dom"
QStringList faixasPermanencia();     // "0 a 15 min" ... "240 min ou mais"

} // namespace GraficosEstatisticas
