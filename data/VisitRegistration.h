#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

class TDM;

// One visit as the form hands it over for writing.
struct VisitRecord
{
    QString document;       // as typed; stored normalised
    QString name;
    QString company;
    QString phone;
    QString otherDocument;  // RG
    QVariant placeId;
    QString visited;
    QByteArray photo;       // JPEG
    QString obs;
    int type = 0;
    QDate deadline;
    int badge = 0;          // 0: no badge handed out
    QString gatehouse;
    QString releasedBy;
    int invitation = 0;     // the invitation the visitor came with; 0: none
    int releaseRequest = 0; // the request a host released for this visit; 0: none
    QString plate;          // the car's plate as typed; empty: none written down
};

// Writing a visit: the visitor's data (inserted or updated by document), the
// server's date and time, and the visit with its badge open; and closing it
// when the badge comes back. Database failures are thrown as DatabaseError.
namespace VisitRegistration {

// RegisteredWithoutInvitation: the visit is stored, but the invitation it
// came with no longer held (cancelled meanwhile, used up by another desk,
// past its days or hours) and counted nothing.
enum class Outcome { Registered, BadgeInUse, RegisteredWithoutInvitation };

// What the form holds when Gravar is pressed, as the checks see it.
struct FormState
{
    bool hasPhoto = false;
    QString document;      // as typed
    QString placeShown;    // the place box's text: empty when it shows no place
    QString badgeText;     // the badge field's text
    QString plateText;     // the plate field's text
};

// Why a registration is refused before anything is written.
enum class Refusal { None, NoPhoto, NoDocument, NoPlace, InvalidBadge, InvalidPlate, BadgeInUse, Restricted };

struct Verdict
{
    Refusal refusal = Refusal::None;
    int badge = 0;          // the badge number, when it is one
    QString restriction;    // the reason, when Restricted
};

// The badge number of a badge text: 0 when none was handed out (empty);
// -1 when the text is not a whole number of 0 or more.
int badgeNumber(const QString &text);

// The checks before Gravar, in their order: photo, document, place, badge
// number, the car's plate, badge in use, restriction; the first that fails is the verdict.
// The last two ask the database (failures thrown as DatabaseError); the
// others do not.
Verdict check(TDM &dm, const FormState &form);

// True when an open visit holds the badge number.
bool badgeOpen(TDM &dm, int badge);

// BadgeInUse when another desk handed out the same badge a moment before
// (the visitor's data is written by then; the visit is not). When the
// connection is lost after the visit's commit was asked for, the desk
// reconnects (trying for a few seconds while the server comes back) and
// looks for its own visit: found, the registration succeeded; not found,
// the failure is thrown. recordedAt, when given, receives the server's date
// and time the visit was recorded with. The plate, when there is one and
// the database keeps plates, is stored as LicensePlate keeps it.
Outcome record(TDM &dm, const VisitRecord &visit, QDateTime *recordedAt = nullptr);

// Closes the visitor's open visit holding the badge, with the server's time
// as the time of leaving. An answer lost after the commit was asked for is
// settled the same way: the visit found closed with that time means the
// check-out happened.
void checkOut(TDM &dm, const QString &document, int badge);

} // namespace VisitRegistration
