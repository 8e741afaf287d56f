#pragma once

#include "ui/BandedReport.h"
#include "ui/ReportColumns.h"

#include <QDateTime>

// The desk's report layouts, and the columns each report prints and
// writes to its spreadsheet (the period reports' are Report::visitColumns).
// With placa, each visit shows the plate of the visitor's car too: for a
// database that keeps plates.
namespace ReportLayouts {
Report::Layout fichaDoVisitante(bool placa = false);          // one visitor's visits, 24 a page
Report::Layout visitantePorPeriodo(bool placa = false);       // the visits of a period, 5 a page
Report::Layout visitantePorPeriodoELocal(bool placa = false); // the same at one place
// Who is inside: the badges out, then today's open visits without a badge,
// with the totals counted when the report was asked for.
Report::Layout pessoasNoLocal(const QString &portaria, const QDateTime &emitidoEm, int comCracha,
                              int semCracha, bool placa = false);

QList<Report::Column> colunasFichaCabecalho();                 // the visitor's document, name, company and photo
QList<Report::Column> colunasFicha(bool placa = false);        // each visit of the history
QList<Report::Column> colunasCrachas(bool placa = false);      // each badge out
QList<Report::Column> colunasSemCracha(bool placa = false);    // each of today's visits without a badge
} // namespace ReportLayouts
