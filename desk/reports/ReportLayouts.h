#pragma once

#include "desk/reports/BandedReport.h"

// The desk's report layouts.
namespace ReportLayouts {
Report::Layout fichaDoVisitante();          // one visitor's visits, 24 a page
Report::Layout visitantePorPeriodo();       // the visits of a period, 5 a page
Report::Layout visitantePorPeriodoELocal(); // the same at one place
} // namespace ReportLayouts
