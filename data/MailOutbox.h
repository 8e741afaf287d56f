#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class FDConnection;
class QSqlQuery;

// The e-mails to send (table AVISOS_EMAIL), written by whoever has news in
// the transaction of that news and sent by the web service alone, which is
// woken by the event the table's trigger posts at commit. A mail is claimed
// before it is sent, so that two services on one database never send it
// twice; retried after 1, 5, 15 and 60 minutes and then hourly; given up
// (FALHOU) a day after it was written, and an arrival expired (EXPIRADO)
// when two hours late.
namespace MailOutbox {

inline constexpr char eventName[] = "AVISOS_EMAIL";
inline constexpr int giveUpHours = 24;
inline constexpr int arrivalLateHours = 2;
// How long a claimed mail is another sender's to leave alone: a sender
// that died with it claimed leaves it to the next after this.
inline constexpr int claimMinutes = 10;

// Kinds of mail.
inline const QString arrival = QStringLiteral("CHEGADA");
inline const QString invitation = QStringLiteral("CONVITE");
inline const QString confirmation = QStringLiteral("CONFIRMACAO");
inline const QString releaseRequest = QStringLiteral("LIBERACAO");
// A parcel received for a host, with its pickup code (written by the
// trigger ENCOMENDAS_EMAIL).
inline const QString parcel = QStringLiteral("ENCOMENDA");
// A request's mail is news for the minutes the gatehouse waits.
inline constexpr int releaseLateMinutes = 10;

struct Mail
{
    int id = 0;
    QString to;
    QString subject;
    QString body;             // plain text
    QByteArray attachment;    // a PNG, or empty
    QString kind;
    int hostId = 0;
    int invitationId = 0;
    QDateTime createdAt;
    int tries = 0;
};

// Whether an address is one a message can be sent to, and one that can add
// nothing to a header or an SMTP command: a plain local part and a domain
// of ASCII letters, digits and hyphens, 254 characters at most.
bool validAddress(const QString &address);

// The minutes to wait after the given failed try (the first is 1).
int retryMinutes(int tries);

// Writes a mail through a query of the caller's own transaction.
void enqueue(QSqlQuery &query, const Mail &mail);

// The pending mails whose time has come, the oldest first; arrivals too
// late to tell are marked EXPIRADO first.
QList<Mail> due(FDConnection &connection, int limit = 50);
// Claims a mail read by due() for this sender: false when another sender
// claimed it first (or it changed since it was read).
bool claim(FDConnection &connection, const Mail &mail);
// The server took the mail: ENVIADO; a mail that carried a code (an
// invitation, an address confirmation, a parcel's pickup code) loses its
// body and attachment.
void sent(FDConnection &connection, const Mail &mail);
// The server refused it or could not be reached: tried again later, or
// FALHOU a day after it was written; the server's answer is kept.
void failed(FDConnection &connection, const Mail &mail, const QString &answer);

// A host's last mails, the newest first, for the utility.
struct Line
{
    QString kind, to, state, error;
    QDateTime createdAt, sentAt;
};
QList<Line> lastOfHost(FDConnection &connection, int hostId, int count = 10);

} // namespace MailOutbox
