#pragma once

#include <QString>
#include <QStringList>

class FDQuery;

// The search of visitors by a piece of name. The database keeps an index
// of the three-character pieces (trigrams) of every name (NOME_TRIGRAMAS,
// kept by a trigger on VISITANTES). A pattern with a run of three or more
// characters between its wildcards reads only the visitors that have the
// rarest of its trigrams (and the next two rarest) and checks each with
// the very LIKE the scan uses, so both give the same visitors; any other
// pattern, a pattern whose every trigram nearly every name has, and any
// database whose index is missing or not yet complete, are answered by
// the scan of every visitor. Neither sets an order: rows
// come as the server returns them.
namespace NameSearch {

// The statement that reads every visitor: the search's statement when
// the index cannot serve, and the one the results query starts with. With
// the restriction, each row also has RESTRITO: 1 for a restricted
// visitor, null for any other.
QStringList scanSql(bool withRestriction = false);

// The pieces of a LIKE pattern between its wildcards "%" and "_" (the
// search has no escape character), empty pieces left out.
QStringList literalRuns(const QString &pattern);

// The distinct trigrams of the pattern's literal runs, in order of their
// first appearance; none when no run has three characters.
QStringList trigrams(const QString &pattern);

// Opens the search on the visitors whose NOME is LIKE the pattern. The
// results query is given its statement here (it may read its rows as they
// are shown); the probe query is given its statements here too and asks
// whether the index is complete and how common the pattern's trigrams are.
// Where the database keeps restrictions the rows have RESTRITO (see
// scanSql()). Returns the trigram whose visitors were read, or an empty text when
// every visitor was. Throws DatabaseError, leaving the results closed.
QString open(FDQuery &results, FDQuery &probe, const QString &pattern);

// Opens the search on the visitors who came in a car whose plate begins
// with the typed text, an older plate and its Mercosul conversion being
// the same car (LicensePlate::searchPrefixes), each visitor once, through
// the index of the visits' plates; the rows as open() gives them. False,
// leaving the results closed, when the text cannot begin a plate. The
// database must keep plates (DatabaseFeatures::plates()). Throws
// DatabaseError.
bool openByPlate(FDQuery &results, const QString &typed);

} // namespace NameSearch
