#pragma once

#include "data/MailOutbox.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <functional>

class FDConnection;

// Visitors announced in advance: a host (a resident or an employee, tied to
// a place) invites a guest for some days, weekdays and hours, for a number
// of entries. Each invitation has a code of 20 decimal digits that only its
// host is given; the database keeps the code's SHA-256 alone.
namespace Invitations {

// A new code: 20 digits from the system's cryptographically secure source.
QString newCode();
// "1234 5678 9012 3456 7890".
QString grouped(const QString &code);
// The code in what was typed or scanned: its digits, blanks ignored; empty
// when anything else is there or there are not 20 digits.
QString codeIn(const QString &typed);
// The lower-case hexadecimal SHA-256 of the code's 20 digits, as stored.
QString codeHash(const QString &code);

struct Invitation
{
    int id = 0;
    int hostId = 0;
    QString host;          // the host's name
    int placeId = 0;
    QString place;         // the place's name
    QString guest;
    QString document;      // as stored; empty when not given
    QDate first, last;
    QString weekdays;      // 'S'/'N' from Sunday to Saturday; empty: every day
    QTime from, to;        // both invalid: all day; from after to: a night
    int entries = 1;       // 0: no limit within the period
    int used = 0;
    bool cancelled = false;
    QString obs;
    QString email;         // the guest's, when given (where the database keeps it)
    QString plate;         // the car the host expects, as typed or as kept (where the database keeps it)
    QDateTime createdAt;
    QDateTime lastUse;     // the last entry made with it (read by ofHost only)
    QString codeHash;
};

struct Host
{
    int id = 0;
    QString name;
    int placeId = 0;
    QString place;
};

// Whether an invitation lets its guest in at a date and time, and if not,
// the first thing that stops it. Hours that cross midnight ("22:00 -
// 06:00") are a night: on each day of the period whose weekday is listed,
// entry from the first hour to the end of the day, and on the morning after
// it (the morning after the last day included) up to the second hour. The
// trigger VISITAS_CONVITE settles the entry by the same rule in the
// visit's transaction; tst_invitations runs one table of cases through both.
enum class State { Holds, Cancelled, OutOfPeriod, NotThisDay, OutOfHours, UsedUp };
State stateAt(const Invitation &invitation, const QDate &day, const QTime &time);
// Whether the hours cross midnight.
bool night(const Invitation &invitation);
// "08:00 - 18:00", "22:00 - 06:00", or "Dia todo".
QString hoursText(const Invitation &invitation);
// What the desk says of an invitation that does not hold: "Convite fora do
// horário: válido das HH:MM às HH:MM." and the like.
QString reason(State state, const Invitation &invitation, const QDate &day);
// "domingo" … "sábado".
QString weekdayName(const QDate &day);

// What the desk's lookup makes of a document's invitations (the most
// recently created first): one that holds now, or else the reason why the
// most recently created does not (empty when there is none at all).
struct AtTheDesk
{
    Invitation holding;    // id 0: none holds
    QString reason;
};
AtTheDesk atTheDesk(const QList<Invitation> &invitations, const QDate &today, const QTime &now);

// The invitations of a document (as stored), the most recently created first.
QList<Invitation> ofDocument(FDConnection &connection, const QString &document);
// One invitation; an id 0 when there is none.
Invitation byId(FDConnection &connection, int id);
// The invitation of a code (by its hash); an id 0 when there is none.
Invitation byCode(FDConnection &connection, const QString &code);
// The invitations expected on the day: those that hold on it at some time,
// hours not yet reached included, and last evening's nights until their end
// hour (at the time given); those without hours first, then by the hour
// they start, then by the guest's name.
QList<Invitation> expectedOn(FDConnection &connection, const QDate &day, const QTime &now);
// A host's invitations, the latest period first, each with its last entry;
// with an id, only that one, when it is the host's.
QList<Invitation> ofHost(FDConnection &connection, int hostId, int id = 0);
// Gives an invitation a new code in place of its own, which stops working;
// the new code is returned, the only time it can be read. Refused (thrown
// as DatabaseError) when its host is no longer active.
QString replaceCode(FDConnection &connection, int id);
// Cancels an invitation: it lets nobody in any more. Refused (thrown as
// DatabaseError) when its host is no longer active.
void cancel(FDConnection &connection, int id);
// The active hosts, by name.
QList<Host> activeHosts(FDConnection &connection);

// Why a new invitation cannot be stored, or an empty text when it can: the
// guest's name (required), every text fitting the database without control
// characters (line breaks in the remarks only), the document (11 digits
// must be a valid CPF), the first day not before today (the server's) and
// within the next 12 months, the last not before the first, at most 90
// days, both hours or neither and not equal (hours that cross midnight
// only where the database counts nights: see
// DatabaseFeatures::nightInvitations), entries from 0 to 999, weekdays
// ('S'/'N' from Sunday) of which one at least falls in the period. The web
// page and the desk show its texts; create() applies it again.
struct Refusal
{
    enum class Field { None, Guest, Document, Period, Hours, Entries, Weekdays, Obs, Email, Plate } field = Field::None;
    QString text;
    explicit operator bool() const { return !text.isEmpty(); }
};
inline constexpr int maxDays = 90;
inline constexpr int maxEntries = 999;
Refusal refusal(const Invitation &invitation, const QDate &today, bool nightsAllowed = true);
// Why an invitation as stored cannot take the changes: the same rules as a
// new one, but a first day already past may stay as it was (an invitation
// under way), and the entries cannot fall below those already used.
Refusal changeRefusal(const Invitation &changed, const Invitation &stored, const QDate &today,
                      bool nightsAllowed = true);

// Changes an invitation's days, hours, weekdays, entries and remarks; its
// guest, document, code and entries used stay. Refused (thrown as
// DatabaseError, nothing changed) when changeRefusal() has a reason, when it
// is cancelled, or when its host is not active.
void change(FDConnection &connection, const Invitation &changed);
// The sentence of a change asked of a cancelled invitation.
QString cancelledInvitation();

// Stores a new invitation of the host (for the host's place) and gives
// its code, which is stored only as its hash: the one moment it can be
// read. The guest is stored upper-case, the document as the desk stores
// documents. Refused (thrown as DatabaseError, nothing stored) when
// refusal() has a reason, with that reason, or when the host is not active.
// With the guest's e-mail given (and kept by the database), guestMail
// makes the mail that carries the code to the guest (its subject, body and
// picture), written in the invitation's own transaction.
QString create(FDConnection &connection, const Invitation &invitation, const QString &createdBy,
               const std::function<MailOutbox::Mail(const QString &code, int id)> &guestMail = {});
// The sentence of the refusal of an inactive host.
QString inactiveHost();
// The sentence of weekdays that are not the week's seven.
QString weekdaysMessage();

} // namespace Invitations
