#pragma once

#include "ui/BandedReport.h"
#include "ui/ReportColumns.h"

#include <QDateTime>

// The desk's report layouts, and the columns each report prints and
// writes to its spreadsheet (the period reports' are Report::visitColumns).
namespace ReportLayouts {
Report::Layout fichaDoVisitante();          // one visitor's visits, 24 a page
Report::Layout visitantePorPeriodo();       // the visits of a period, 5 a page
Report::Layout visitantePorPeriodoELocal(); // the same at one place
// Who is inside: the badges out, then today's open visits without a badge,
// with the totals counted when the report was asked for.
Report::Layout pessoasNoLocal(const QString &portaria, const QDateTime &emitidoEm, int comCracha,
                              int semCracha);

QList<Report::Column> colunasFichaCabecalho();   // the visitor's document, name, company and photo
QList<Report::Column> colunasFicha();            // each visit of the history
QList<Report::Column> colunasCrachas();          // each badge out
QList<Report::Column> colunasSemCracha();        // each of today's visits without a badge
} // namespace ReportLayouts
