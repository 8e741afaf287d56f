#pragma once

#include "data/Invitations.h"

#include <QString>
#include <QStringList>

#include <map>
#include <string>

// The hosts' form of an invitation as it was typed: read from the request's
// fields and turned into an invitation, parsing only. The rules an
// invitation must follow are Invitations::refusal's, the same at the desk.
struct InvitationForm
{
    QString nome, documento, inicio, fim, horaInicio, horaFim, obs, email, placa;
    // How many entries: "1" (uma vez), "0" (sem limite), "n" (the number
    // in entradasNumero), or nothing chosen: once for a single day without
    // weekdays, without a limit otherwise.
    QString entradas, entradasNumero;
    QStringList dias;

    // The form's weekdays, from Sunday, as the database keeps them, and as
    // the form shows them.
    static const QStringList weekdayValues;
    static const QStringList weekdayCaptions;

    // The fields as the server decoded them (name, value; a name repeated).
    static InvitationForm read(const std::multimap<std::string, std::string> &fields);
    // The form filled with an invitation's period, hours, weekdays, entries
    // and remarks (its guest and document left empty).
    static InvitationForm of(const Invitations::Invitation &invitation);

    // The invitation the form describes, or why it cannot be read (a date,
    // an hour, a number or a weekday that is none) and at which field.
    Invitations::Refusal parse(Invitations::Invitation &invitation) const;

    // Whether a period of these days starts with "uma vez" rather than
    // "sem limite".
    static bool onceByDefault(const QDate &first, const QDate &last, const QStringList &dias);
};
