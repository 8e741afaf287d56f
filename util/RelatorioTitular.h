#pragma once

#include "ui/BandedReport.h"

#include <QDateTime>
#include <QString>

class FDQuery;

// "Dados Pessoais do Titular": everything stored about one document, the
// visitor row with its photo, then every visit, each with every column,
// every invitation naming the document where the database keeps them, and
// the e-mails of those invitations (to the guest, or to the host on the
// guest's arrival) where it keeps e-mail; after the visits, the requests
// that a host release the person, where it keeps them.
namespace RelatorioTitular {

// The layout, stamped with the server's date and time of issue; with a
// third section for the invitations when asked, and then the invitations'
// addresses and a fourth section for their e-mails when asked too; with a
// section for the release requests after the visits when asked.
Report::Layout layout(const QDateTime &emitidoEm, bool comConvites, bool comEmails = false, bool comLiberacoes = false,
                      bool comPlaca = false);

// Writes the report as a PDF from the opened visitor (at most one row),
// visits, invitations, e-mails and release requests datasets (no
// invitations section when that one is null, no e-mails when that one is,
// no release requests when that one is); throws std::runtime_error when the
// file was not written.
void gravaPdf(const QString &path, FDQuery *titular, FDQuery *visitas, FDQuery *convites, FDQuery *avisos,
              FDQuery *liberacoes, const QDateTime &emitidoEm);

} // namespace RelatorioTitular
