#pragma once

#include <QSet>
#include <QString>

#include <optional>

class DatabaseError;
class FDQuery;

// Restricted documents: people who must not come in again. The database
// itself refuses their visits (VISITAS_INS_UPD raises E_ACESSO_RESTRITO with
// the reason), whatever desk calls it; these reads let a desk warn and
// refuse before anything is written.
namespace AccessRestriction {

// The reason the document (as stored, punctuation removed) is restricted,
// or none. The query takes the document as its one parameter and returns
// the field MOTIVO.
std::optional<QString> reason(FDQuery &query, const QString &document);

// The documents, among the visitors whose name is LIKE the pattern, that
// are restricted. The query takes the pattern as its one parameter and
// returns the field CPF.
QSet<QString> restrictedByName(FDQuery &query, const QString &pattern);

// The reason carried by the procedure's refusal of a restricted document;
// none for any other failure.
std::optional<QString> refusalReason(const DatabaseError &error);

} // namespace AccessRestriction
