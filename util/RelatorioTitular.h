#pragma once

#include "ui/BandedReport.h"

#include <QDateTime>
#include <QString>

class FDQuery;

// "Dados Pessoais do Titular": everything stored about one document, the
// visitor row with its photo, then every visit, each with every column.
namespace RelatorioTitular {

// The layout, stamped with the server's date and time of issue.
Report::Layout layout(const QDateTime &emitidoEm);

// Writes the report as a PDF from the opened visitor (at most one row) and
// visits datasets; throws std::runtime_error when the file was not written.
void gravaPdf(const QString &path, FDQuery *titular, FDQuery *visitas, const QDateTime &emitidoEm);

} // namespace RelatorioTitular
