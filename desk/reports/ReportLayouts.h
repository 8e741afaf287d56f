#pragma once

#include "ui/BandedReport.h"

#include <QDateTime>

// The desk's report layouts.
namespace ReportLayouts {
Report::Layout fichaDoVisitante();          // one visitor's visits, 24 a page
Report::Layout visitantePorPeriodo();       // the visits of a period, 5 a page
Report::Layout visitantePorPeriodoELocal(); // the same at one place
// Who is inside: the badges out, then today's open visits without a badge,
// with the totals counted when the report was asked for.
Report::Layout pessoasNoLocal(const QString &portaria, const QDateTime &emitidoEm, int comCracha,
                              int semCracha);
} // namespace ReportLayouts
