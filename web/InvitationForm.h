#pragma once

#include "data/Invitations.h"

#include <QString>
#include <QStringList>

#include <map>
#include <string>

// The hosts' form of a new invitation as it was typed: read from the
// request's fields and turned into an invitation, parsing only. The rules
// an invitation must follow are Invitations::refusal's, the same at the
// desk.
struct InvitationForm
{
    QString nome, documento, inicio, fim, horaInicio, horaFim, entradas = QStringLiteral("1"), obs;
    QStringList dias;

    // The form's weekdays, from Sunday, as the database keeps them, and as
    // the form shows them.
    static const QStringList weekdayValues;
    static const QStringList weekdayCaptions;

    // The fields as the server decoded them (name, value; a name repeated).
    static InvitationForm read(const std::multimap<std::string, std::string> &fields);

    // The invitation the form describes, or why it cannot be read (a date,
    // an hour, a number or a weekday that is none).
    QString parse(Invitations::Invitation &invitation) const;
};
