#pragma once

#include "data/Invitations.h"
#include "data/Parcels.h"
#include "data/ReleaseRequests.h"
#include "web/Html.h"
#include "web/InvitationForm.h"

#include <QDate>
#include <QList>
#include <QString>

// Every page of the hosts' portal, as a pure function of what it shows:
// no request, no database. Each answers a whole document.
namespace Pages {

// The signed-in host a page is for: its name in the heading, and the
// session's form token in every form.
struct Host
{
    QString name;
    QString token;
};

Html::Safe signIn(const QString &token, const QString &user, const QString &error);
// The password form; a message (why a change was refused) above it when
// given. The first change, from the temporary password, is "Crie sua senha".
Html::Safe password(const Host &host, bool mustChange, Html::Kind kind, const QString &message);

// The host's invitations in three sections: those that let the guest in
// today or whose guest came in today (by hour), those still to come (by
// their next day), and those over or cancelled (the latest first). A notice (what the last form did) above.
// Above them, the requests a desk made to release a visitor, waiting for
// the host's answer (with the photo, the name, the company, the gatehouse
// and the time, "Liberar" and "Recusar"), and the names of those the
// gatehouse withdrew a moment ago. Below the requests, the parcels waiting
// for the host at the gatehouse, each with its pickup code.
struct ListView
{
    QList<Invitations::Invitation> invitations;
    QDate today;
    QString notice;
    bool noticeRefused = false;
    QList<ReleaseRequests::Request> requests;
    QStringList withdrawn;
    QList<Parcels::Parcel> parcels;   // waiting, the oldest first
};
Html::Safe invitations(const Host &host, const ListView &view);

// The form of a new invitation, or of the changes to one.
struct FormView
{
    InvitationForm form;
    QString once;                         // the form's one-time value
    QDate firstAllowed;                   // the earliest first day the picker offers
    Invitations::Refusal refusal;         // why the last send was refused, and at which field
    int invitationId = 0;                 // a change: the invitation changed
    QString guest;                        // a change: the guest, shown but not changed
    bool mail = false;                    // the guest's e-mail is asked (the site sends mail)
    bool plates = false;                  // the car's plate is asked (the database keeps it)
};
Html::Safe invitationForm(const Host &host, const FormView &view);

// An invitation. Its code and QR picture when given, the one time they are
// shown, with the message that goes with them (a new invitation, a new
// code); a notice of what the last form did; its actions while it is not
// cancelled.
struct InvitationView
{
    Invitations::Invitation invitation;
    QDate today;
    QString code;
    QString codeMessage;
    QString notice;
    QString guestEmail;   // where the site's mail sent the code, when it did
};
Html::Safe invitation(const Host &host, const InvitationView &view);

// What the guest is sent (by the site's mail, or from the host's phone):
// who invites, where, the period, days and hours, the code in groups, and
// what to do with it.
QString invitationText(const QString &hostName, const Invitations::Invitation &invitation, const QString &code);
QString invitationSubject(const QString &hostName, const Invitations::Invitation &invitation);

// "Minha conta": the host's e-mail and the wish to be told of arrivals;
// the form of the code sent to confirm a new address.
struct AccountView
{
    bool mail = false;            // the site sends mail
    QString email;                // as typed or stored
    bool confirmed = false;
    bool notify = false;
    bool offerRequests = false;   // the database tells of requests to release a visitor
    bool notifyRequests = false;
    bool offerParcels = false;   // the database tells of parcels received
    bool notifyParcels = false;
    bool awaitingCode = false;    // a code was sent to the address
    QString once;
    QString codeOnce;             // the code's form's own one-time value
    QString notice;
    QString error;
    QString errorField;           // "email" or "codigo"
};
Html::Safe account(const Host &host, const AccountView &view);

// "Ajuda": how hosts use the page; the heading of a signed-in host when
// there is one.
Html::Safe help(const Host &host);
Html::Safe invitationNotFound(const Host &host);

// Asks before cancelling an invitation or giving it a new code.
enum class Action { Cancel, NewCode };
Html::Safe confirm(const Host &host, const Invitations::Invitation &invitation, Action action, const QString &once);

// Pages without a host.
Html::Safe refused();
Html::Safe notFound();
Html::Safe tooLarge();
// A page of one error message.
Html::Safe error(const QString &title, const QString &message);

// How the list and an invitation word a day ("domingo, 20/12/2026"), the
// period, the weekdays ("Dias: terças e sextas"; empty for every day), the
// entries ("ainda não entrou", "entrou 1 de 2 vezes", "entradas sem
// limite"), where it stands and a document (a CPF as 529.982.247-25).
QString day(const QDate &day);
QString period(const Invitations::Invitation &invitation);
QString weekdays(const Invitations::Invitation &invitation);
QString entries(const Invitations::Invitation &invitation);
QString state(const Invitations::Invitation &invitation, const QDate &today);
QString document(const QString &stored);

// The list's sections.
enum class Section { Today, Coming, Over };
Section sectionOf(const Invitations::Invitation &invitation, const QDate &today);

} // namespace Pages
