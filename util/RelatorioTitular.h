#pragma once

#include "ui/BandedReport.h"

#include <QDateTime>
#include <QString>

class FDQuery;

// "Dados Pessoais do Titular": everything stored about one document, the
// visitor row with its photo, then every visit, each with every column, and
// every invitation naming the document where the database keeps them.
namespace RelatorioTitular {

// The layout, stamped with the server's date and time of issue; with a
// third section for the invitations when asked.
Report::Layout layout(const QDateTime &emitidoEm, bool comConvites);

// Writes the report as a PDF from the opened visitor (at most one row),
// visits and invitations datasets (no invitations section when that one is
// null); throws std::runtime_error when the file was not written.
void gravaPdf(const QString &path, FDQuery *titular, FDQuery *visitas, FDQuery *convites, const QDateTime &emitidoEm);

} // namespace RelatorioTitular
