#pragma once

#include "data/VisitStatistics.h"
#include "ui/BandedReport.h"

#include <QDateTime>
#include <QString>

class Spreadsheet;

// The statistics on paper and in a spreadsheet: the figures and the five
// charts on A4 pages, under a header with the period, the filters and the
// server's time of issue; and the charts' numbers a sheet each.
namespace RelatorioEstatisticas {

struct Cabecalho
{
    VisitStatistics::Filter filtro;
    QString local;      // the place's name; empty: every place
    QDateTime emitidoEm;
};

QString textoPeriodo(const VisitStatistics::Filter &filtro);
QString textoFiltros(const Cabecalho &cabecalho);

Report::Layout layout(const Cabecalho &cabecalho, const VisitStatistics::Result &resultado);

// Throws std::runtime_error when the file was not written.
void gravaPdf(const QString &path, const Cabecalho &cabecalho, const VisitStatistics::Result &resultado);

// The charts' sheets ("Por dia" or "Por semana" or "Por mês", "Por hora",
// "Por dia da semana", "Locais", "Permanência"), each under the title and
// filters; the sheet of the visits comes after them, from the caller.
void gravaPlanilhaGraficos(Spreadsheet &planilha, const Cabecalho &cabecalho,
                           const VisitStatistics::Result &resultado);

// The sheet "Visitas": every visit of the period and filters, in the period
// report's columns, read and written one at a time.
void gravaPlanilhaVisitas(Spreadsheet &planilha, const Cabecalho &cabecalho, FDConnection &connection);

} // namespace RelatorioEstatisticas
