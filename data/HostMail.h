#pragma once

#include "data/MailOutbox.h"

#include <QString>

#include <optional>

class FDConnection;

// A host's own e-mail: the address, confirmed by a code sent to it before
// anything else is sent there, and whether the host wants to be told when
// a guest arrives (the database's trigger writes that notice with the
// visit). Each call is one transaction.
namespace HostMail {

struct Account
{
    QString email;
    bool confirmed = false;
    bool notify = false;
    bool notifyRequests = false;   // a request to release a visitor (where the database keeps it)
    bool notifyParcels = false;   // a parcel received for the host (where the database keeps it)
};
Account of(FDConnection &connection, int hostId);

// Stores the address and the wishes (each where the database keeps it).
// A new address (or one not confirmed
// yet) is unconfirmed until its code is typed, and the mail that carries
// the code, when given, is written in the same transaction. An empty
// address clears the wishes too.
void save(FDConnection &connection, int hostId, const QString &email, bool notify, bool notifyRequests,
          bool notifyParcels, const std::optional<MailOutbox::Mail> &confirmation);
// Confirms the address when it is still the one the code was sent to;
// false otherwise.
bool confirm(FDConnection &connection, int hostId, const QString &email);

} // namespace HostMail
