#pragma once

#include "data/Invitations.h"
#include "web/Html.h"

#include <QDate>
#include <QList>
#include <QString>

struct InvitationForm;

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
// The password form; a message ("Senha alterada.", or why a change was
// refused) above it when given.
Html::Safe password(const Host &host, bool mustChange, Html::Kind kind, const QString &message);
Html::Safe invitations(const Host &host, const QList<Invitations::Invitation> &list, const QDate &today);
Html::Safe newInvitation(const Host &host, const InvitationForm &form, const QString &error);
// An invitation; its code and QR code when given (the one time it is
// shown), with its forms while it is not cancelled.
Html::Safe invitation(const Host &host, const Invitations::Invitation &invitation, const QDate &today,
                      const QString &code);
Html::Safe invitationNotFound(const Host &host);

// Pages without a host.
Html::Safe refused();
Html::Safe notFound();
Html::Safe tooLarge();
// A page of one error message.
Html::Safe error(const QString &title, const QString &message);

// How the list and an invitation word its period ("14/12/2026 a
// 20/12/2026"), entries ("1/2", "0/-") and where it stands.
QString period(const Invitations::Invitation &invitation);
QString entries(const Invitations::Invitation &invitation);
QString state(const Invitations::Invitation &invitation, const QDate &today);

} // namespace Pages
