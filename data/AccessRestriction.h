#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class DatabaseError;
class FDQuery;

// Restricted documents: people who must not come in again. The database
// itself refuses their visits (VISITAS_INS_UPD raises E_ACESSO_RESTRITO with
// the reason), whatever desk calls it; these reads let a desk warn and
// refuse before anything is written.
namespace AccessRestriction {

// Whether the database of the query's connection keeps restrictions at all:
// one not upgraded yet has none, and then nothing is restricted.
bool kept(FDQuery &query);

// The reason the document (as stored, punctuation removed) is restricted,
// or none. The query takes the document as its one parameter and returns
// the field MOTIVO.
std::optional<QString> reason(FDQuery &query, const QString &document);

// Which of the documents are restricted. The query is given its statement
// here, one parameter per document (a few hundred at a time), so that a
// list that reads its rows in batches asks about each batch as it comes.
QSet<QString> restrictedAmong(FDQuery &query, const QStringList &documents);

// The reason carried by the procedure's refusal of a restricted document;
// none for any other failure.
std::optional<QString> refusalReason(const DatabaseError &error);

} // namespace AccessRestriction
