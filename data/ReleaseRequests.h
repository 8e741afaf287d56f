#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class FDConnection;

// A desk asks a host to release a visitor who was not announced; the host
// answers from the hosts' page. The first answer counts: each change is a
// conditional update of a pending request whose time has not run out, so
// a second answer, a late one, or one to a request the desk withdrew
// changes nothing. A release lets one visit in (the visit's transaction
// ties it, through the context variable LIBERACAO). The database's trigger
// posts an event at each change, which the desk and the page listen to.
namespace ReleaseRequests {

inline constexpr char askedEvent[] = "LIBERACOES_PEDIDO";
inline constexpr char answeredEvent[] = "LIBERACOES_RESPOSTA";
inline constexpr int defaultSeconds = 120;   // [Parametros] TempoLiberacao
inline constexpr int photoDays = 1;          // a photo kept after the answer

enum class State { Pending, Released, Refused, Expired, Cancelled };

struct Request
{
    int id = 0;
    int hostId = 0;
    QString host;          // the host's name
    int placeId = 0;
    QString gatehouse;
    QString name;
    QString document;
    QString company;
    QByteArray photo;      // JPEG, when read; empty when none (or removed)
    bool hasPhoto = false; // a photo is kept (read or not)
    QDateTime askedAt, expiresAt, answeredAt;
    State state = State::Pending;
    qint64 visitId = 0;
};

struct Host
{
    int id = 0;
    QString name;
};
// The active hosts of a place who sign in to the page, by name.
QList<Host> hostsOf(FDConnection &connection, int placeId);

// Stores a pending request that runs out after the seconds given; its id.
int ask(FDConnection &connection, const Request &request, int seconds);
// A request as it stands (a pending one past its time is marked EXPIRADO
// first); id 0 when there is none. The photo only when asked for.
Request byId(FDConnection &connection, int id, bool withPhoto = false);
// The desk withdraws its request: true when it was still pending.
bool cancel(FDConnection &connection, int id);
// The host's answer; true when it was the first (the request pending, in
// its time, the host's own).
bool answer(FDConnection &connection, int id, int hostId, bool release);
// A host's pending requests in their time, the oldest first, without
// photos.
QList<Request> pendingOf(FDConnection &connection, int hostId);
// The visitors' names of the host's requests the gatehouse withdrew in the
// last seconds given, the latest first.
QStringList withdrawnSince(FDConnection &connection, int hostId, int seconds);
// The photo of the host's own request, while it is kept; empty otherwise.
QByteArray photoOf(FDConnection &connection, int id, int hostId);
// Marks the pending requests past their time EXPIRADO and removes the
// photos a day after the answer or the time ran out; how many rows changed.
int tidy(FDConnection &connection);

// The words for where a request stands.
QString stateName(State state);

} // namespace ReleaseRequests
