#pragma once

#include "ui/BandedReport.h"

#include <QDateTime>
#include <QString>

class FDQuery;

// "Dados Pessoais do Titular": everything stored about one document, the
// visitor row with its photo, then every visit, each with every column,
// every invitation naming the document where the database keeps them, and
// the e-mails of those invitations (to the guest, or to the host on the
// guest's arrival) where it keeps e-mail.
namespace RelatorioTitular {

// The layout, stamped with the server's date and time of issue; with a
// third section for the invitations when asked, and then the invitations'
// addresses and a fourth section for their e-mails when asked too.
Report::Layout layout(const QDateTime &emitidoEm, bool comConvites, bool comEmails = false);

// Writes the report as a PDF from the opened visitor (at most one row),
// visits, invitations and e-mails datasets (no invitations section when
// that one is null, no e-mails when that one is); throws std::runtime_error
// when the file was not written.
void gravaPdf(const QString &path, FDQuery *titular, FDQuery *visitas, FDQuery *convites, FDQuery *avisos,
              const QDateTime &emitidoEm);

} // namespace RelatorioTitular
