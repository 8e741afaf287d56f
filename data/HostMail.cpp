/*
 * Reads and writes a host's e-mail address, its confirmed flag and the wishes for notices, kept in
 * ANFITRIOES as 'S' or 'N'. Two of the wish columns depend on the database, so of() and save() ask
 * connection.features() before naming them. save() calls of() first to learn whether the address
 * stays the same, which decides if its confirmation survives. confirm() sets the flag later, once
 * the code has come back.
 */
#include "data/HostMail.h"

#include "data/DatabaseError.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/SqlParameters.h"
#include "data/StorableText.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace HostMail {

Account of(FDConnection &connection, int hostId)
{
    const bool requests = connection.features().releaseMail();
    const bool parcels = connection.features().parcelMail();
    FDQuery q(&connection,
              {u"SELECT EMAIL, EMAIL_CONFIRMADO, AVISAR_CHEGADA%1%2 FROM ANFITRIOES WHERE ID = :ID"_s.arg(
                  requests ? u", AVISAR_LIBERACAO"_s : QString(), parcels ? u", AVISAR_ENCOMENDA"_s : QString())});
    q.setParam(u"ID"_s, hostId);
    q.open();
    Account a;
    // No row leaves the defaults: an empty address and every flag false.
    if (!q.isEmpty()) {
        const auto yes = [&](const QString &column) { return q.value(0, column).toString().trimmed() == u"S"_s; };
        a.email = q.value(0, u"EMAIL"_s).toString().trimmed();
        // An 'S' beside a blank address does not count as confirmed.
        a.confirmed = !a.email.isEmpty() && yes(u"EMAIL_CONFIRMADO"_s);
        a.notify = yes(u"AVISAR_CHEGADA"_s);
        a.notifyRequests = requests && yes(u"AVISAR_LIBERACAO"_s);
        a.notifyParcels = parcels && yes(u"AVISAR_ENCOMENDA"_s);
    }
    q.close();
    return a;
}

void save(FDConnection &connection, int hostId, const QString &email, bool notify, bool notifyRequests,
          bool notifyParcels, const std::optional<MailOutbox::Mail> &confirmation)
{
    const bool requests = connection.features().releaseMail();
    const bool parcels = connection.features().parcelMail();
    StorableText::require(email);
    const Account before = of(connection, hostId);
    // A change of letter case alone keeps the confirmation. An empty address never counts as the
    // same, even when the stored one is empty too.
    const bool same = !email.isEmpty() && email.compare(before.email, Qt::CaseInsensitive) == 0;
    const bool confirmed = same && before.confirmed;
    connection.runInTransaction([&](QSqlQuery &q) {
        q.prepare(u"UPDATE ANFITRIOES SET EMAIL = ?, EMAIL_CONFIRMADO = ?, AVISAR_CHEGADA = ?%1%2 WHERE ID = ?"_s.arg(
            requests ? u", AVISAR_LIBERACAO = ?"_s : QString(), parcels ? u", AVISAR_ENCOMENDA = ?"_s : QString()));
        // Values are bound to the question marks from left to right, so the optional wishes must
        // be added under the same conditions and in the same order as their columns above, with
        // the id last.
        q.addBindValue(valueOrNull(email, !email.isEmpty()));
        q.addBindValue(confirmed ? u"S"_s : u"N"_s);
        q.addBindValue(notify && !email.isEmpty() ? u"S"_s : u"N"_s);
        if (requests)
            q.addBindValue(notifyRequests && !email.isEmpty() ? u"S"_s : u"N"_s);
        if (parcels)
            q.addBindValue(notifyParcels && !email.isEmpty() ? u"S"_s : u"N"_s);
        q.addBindValue(hostId);
        if (!q.exec())
            return q.lastError();
        // An address that stays confirmed needs no code, so a mail passed in is then not queued.
        if (confirmation && !confirmed && !email.isEmpty())
            MailOutbox::enqueue(q, *confirmation);
        return QSqlError();
    });
}

bool confirm(FDConnection &connection, int hostId, const QString &email)
{
    FDQuery q(&connection, {u"UPDATE ANFITRIOES SET EMAIL_CONFIRMADO = 'S' WHERE ID = :ID AND EMAIL = :EMAIL"_s});
    q.setParam(u"ID"_s, hostId);
    q.setParam(u"EMAIL"_s, email);
    // With the address in the WHERE clause, the test and the update are one statement.
    return q.execute() == 1;
}

} // namespace HostMail
