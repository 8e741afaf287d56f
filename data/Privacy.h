#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <stdexcept>

class FDConnection;

// What the data-protection law asks of the stored personal data: the
// anonymisation of one person, the retention run over visitors not seen for
// a number of months, and the audit of both and of every export. Each call
// is one transaction; nothing here shows anything.
//
// Anonymising a visitor replaces the document by a new pseudonym "ANON-<n>"
// in the visitor row and in every visit of it, names it "ANONIMIZADO" and
// empties every other personal value; the visits keep their dates, times,
// places, badges, states and gatehouses, so counts by period stay true.
// Desks strip "-" from every document, so a pseudonym never equals a
// document typed at a desk, and an anonymised visitor is never found again.
namespace Privacy {

inline constexpr int retentionBatch = 1000;   // visitors per transaction
// An invitation is kept this many days after its last day: a retention run
// deletes it, and its uses, once its last day is further past.
inline constexpr int invitationDays = 90;
// An e-mail of the outbox (sent, failed or never sent) is kept this many
// days after it was written: long enough to tell a host why nothing came.
inline constexpr int noticeDays = 90;
// A desk's request that a host release a visitor is kept this many days
// after it was asked, whatever the answer: the record of who answered what.
inline constexpr int releaseRequestDays = 90;
// A parcel handed over or given back is kept this many months after it
// left the gatehouse; one still waiting is kept.
inline constexpr int parcelMonths = 12;

// Whether the database holds the objects the privacy work writes to (the
// audit table, its key and the pseudonym numbering); a database of an older
// release lacks them until db/upgrade-database has run.
bool objectsPresent(FDConnection &connection);

// A person with a badge still out is not anonymised: nothing was changed.
class BadgeOut : public std::runtime_error
{
public:
    explicit BadgeOut(int badge)
        : std::runtime_error("badge out"), m_badge(badge)
    {
    }
    int badge() const { return m_badge; }

private:
    int m_badge;
};

struct Anonymised
{
    QString pseudonym;
    int visits = 0;   // visits changed
};

// Anonymises the person of a document (as stored, punctuation removed): the
// visitor row when there is one, every visit and every invitation of the
// document (a guest known only by an invitation included), with an
// audit row 'ANONIMIZACAO' of the station, all in one transaction. Where the
// database keeps e-mail, the invitations lose the guest's address and their
// e-mails (AVISOS_EMAIL) their subject, body and attachment, which name the
// guest; an e-mail sent to the guest loses its address and the server's
// answer (which may quote it), while a host's arrival notice keeps the
// host's (unless the guest gave that address); one not sent yet is never
// sent (EXPIRADO). Where the database keeps release requests, the person's
// requests (LIBERACOES, by document) take the same pseudonym, are named
// "ANONIMIZADO" and lose the company and the photo; a person known only by
// such a request is anonymised too. Throws
// BadgeOut when a visit of the document still has its badge out, and
// DatabaseError on failure (nothing changed then).
Anonymised anonymise(FDConnection &connection, const QString &document, const QString &station);

// The first date a visit must have to keep its visitor: the server's date
// the given months ago. A visit on that date or later is inside the period.
QDate retentionLimit(FDConnection &connection, int months);

// Visitors a retention run with this limit would anonymise now: none of
// their visits on or after the limit, no badge out, not anonymised yet. A
// visitor with no visit at all counts.
int countOlderThan(FDConnection &connection, const QDate &limit);

// Invitations a retention run would delete now (0 on a database without
// the invitations or the audit's column that counts them).
int countExpiredInvitations(FDConnection &connection);

// E-mails a retention run would delete now: written more than noticeDays
// ago (0 on a database without e-mail).
int countOldNotices(FDConnection &connection);

// Release requests a retention run would delete now: asked more than
// releaseRequestDays ago (0 on a database without them).
int countOldReleaseRequests(FDConnection &connection);
// Parcels a retention run would delete now: handed over or given back more
// than parcelMonths ago (0 on a database without them).
int countOldParcels(FDConnection &connection);

// A retention run: anonymises the visitors countOlderThan() counts, at most
// `batch` per transaction. After each batch it calls `progress` with the
// number anonymised so far; when that answers false the run stops there
// (what was done stays done). One audit row 'RETENCAO' of the station holds
// the number anonymised; each batch adds its own to it in its transaction,
// so the row is true even when a run is cut short. Returns the number
// anonymised; throws DatabaseError on failure (the failing batch is rolled
// back, earlier ones stay). Before the first batch, in the transaction that
// writes the audit row, it deletes the invitations countExpiredInvitations()
// counts, with their uses, and counts them in that row (CONVITES_APAGADOS);
// their number goes to *invitationsDeleted when given. The e-mails
// countOldNotices() counts go in that transaction too (the audit row has no
// place for them); their number goes to *noticesDeleted when given. So do
// the release requests countOldReleaseRequests() counts, their number to
// *releaseRequestsDeleted, and the parcels countOldParcels() counts, to
// *parcelsDeleted.
int runRetention(FDConnection &connection, const QDate &limit, const QString &station,
                 const std::function<bool(int done)> &progress, int batch = retentionBatch,
                 int *invitationsDeleted = nullptr, int *noticesDeleted = nullptr,
                 int *releaseRequestsDeleted = nullptr, int *parcelsDeleted = nullptr);

// The audit row of an export of one person's data with that many visits.
void recordExport(FDConnection &connection, const QString &station, int visits);

} // namespace Privacy
