#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class FDConnection;

// The parcels the gatehouse receives for the people of the places
// (ENCOMENDAS). Each waits with a pickup code of six digits, stored as its
// hash; the digits themselves are kept beside it only while the parcel
// waits, for its host's page, and go in the update that ends the wait. The
// e-mail to a host who asked for it is written by the database's trigger
// in the parcel's own transaction, from the code the insert names
// (context variable CODIGO_RETIRADA). A wait ends once: the hand-over and
// the return are conditional updates of a waiting parcel, so of two desks
// at once only one changes it.
namespace Parcels {

enum class State { Waiting, HandedOver, Returned };   // AGUARDANDO, ENTREGUE, DEVOLVIDA

struct Parcel
{
    int id = 0;
    int placeId = 0;
    QString place;              // the place's name
    int hostId = 0;             // 0: none named
    QString host;               // the host's name
    QString recipient;
    QString carrier;
    QString tracking;
    int volumes = 1;
    QByteArray photo;           // JPEG, when read; empty when none
    bool hasPhoto = false;      // a photo is kept (read or not)
    QString shelf;
    QDateTime receivedAt;
    QString receivedBy;
    QString gatehouse;
    State state = State::Waiting;
    QDateTime handedAt;         // handed over or given back
    QString pickedUpName;
    QString pickedUpDocument;
    QString handedBy;
    QString obs;
    QString pickupCode;         // the six digits, while waiting (read for the host's page only)
    int daysWaiting = 0;        // whole days since received, by the server's date
};

// The carriers the desk offers first (the operator may type another).
QStringList usualCarriers();

// A tracking code as it is stored and searched: blanks removed; a
// Correios code upper-cased.
QString normalTracking(const QString &code);
// Whether the code has the shape of a Correios object code: two letters,
// nine digits, two letters (upper-cased, blanks ignored).
bool looksLikeCorreios(const QString &code);
// Whether it also carries its check digit (the ninth digit, from the eight
// before it weighted 8, 6, 4, 2, 3, 5, 9, 7: r = sum % 11, the digit is 5
// when r is 0, 0 when r is 1, else 11 - r).
bool validCorreios(const QString &code);

// Six random digits from the system's generator.
QString newPickupCode();
// Lower-case hexadecimal SHA-256 of "<id>:<code>": the same six digits
// give another hash on each parcel.
QString pickupCodeHash(int id, const QString &code);

struct Received
{
    int id = 0;
    QString pickupCode;
};
// Stores a waiting parcel, in one transaction: the row, its pickup code
// and the e-mail the database writes for its host. The recipient is
// required unless the parcel names a host, whose name it then takes; a
// place is required and at least one volume (std::invalid_argument, with
// the sentence for the operator, before any SQL). Longer texts are cut to
// their columns; a text the database cannot hold is refused
// (UnstorableText) before any SQL. Throws DatabaseError.
Received receive(FDConnection &connection, const Parcel &parcel);

// The waiting parcels, the oldest first, without photos. A filter (trimmed,
// without regard to letter case) keeps those whose tracking code, place
// or recipient contains it, or, when it is six digits, whose pickup code
// it is.
QList<Parcel> waiting(FDConnection &connection, const QString &filter = QString());
// A parcel in any state, without its pickup code; id 0 when there is none.
// The photo only when asked for.
Parcel byId(FDConnection &connection, int id, bool withPhoto = false);
// The host's waiting parcels for the host's page, with their pickup codes,
// the oldest first, without photos.
QList<Parcel> ofHost(FDConnection &connection, int hostId);

// Whether the typed code (blanks ignored) is the parcel's pickup code, by
// its hash, whatever the parcel's state (handOver decides whether it may
// still be handed over).
bool codeMatches(FDConnection &connection, int id, const QString &typed);

// Hands a waiting parcel over to the person named: true only for the call
// that ended its wait; false when it was no longer waiting (another desk
// handed it over or gave it back first, even at the same moment) or there
// is no such parcel. The name and the document of who picks it up are
// required: std::invalid_argument, with the sentence for the operator,
// before any SQL (the window asks for both first). Throws DatabaseError.
bool handOver(FDConnection &connection, int id, const QString &name, const QString &document,
              const QString &handedBy);
// Gives a waiting parcel back to its carrier, the reason added to its
// observations as "Devolvida: <reason>": true only for the call that ended
// its wait, as handOver. The reason is required (std::invalid_argument).
bool giveBack(FDConnection &connection, int id, const QString &reason, const QString &by);

// The parcels received on the days from first to last (any state), of one
// place or of all (0), in the order received, without photos: the period
// report.
QList<Parcel> inPeriod(FDConnection &connection, const QDate &first, const QDate &last, int placeId = 0);

// The words stored for a state.
QString stateName(State state);

} // namespace Parcels
