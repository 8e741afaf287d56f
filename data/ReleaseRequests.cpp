/*
 * Takes rows of LIBERACOES from PENDENTE to a final state and reads them back for the desk and for
 * the host. ask() inserts a row with a deadline the database computes; answer(), cancel() and
 * expirePast() close it. Each closing update tests for PENDENTE in its own WHERE, so a closed row
 * is not closed again, and the row count tells whether the change took effect. Deadlines are
 * compared with the server's CURRENT_TIMESTAMP, so the clocks of the desk and the page play no
 * part.
 */
#include "data/ReleaseRequests.h"

#include "data/DatabaseError.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/SqlParameters.h"
#include "data/StorableText.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace ReleaseRequests {

namespace {

// The order is that of the State enumerators, because stateOf() and stateName() convert by index:
// stored[3] is EXPIRADO and State(3) is Expired. A new state needs its word at the same position
// and a higher bound in stateOf().
const char16_t *const stored[] = {u"PENDENTE", u"LIBERADO", u"RECUSADO", u"EXPIRADO", u"CANCELADO"};

State stateOf(const QString &text)
{
    for (int s = 0; s < 5; ++s)
        if (text.trimmed() == QString::fromUtf16(stored[s]))
            return State(s);
    // A word outside the table, an empty one included, reads as Pending.
    return State::Pending;
}

QVariant textOrNull(const QString &text)
{
    return valueOrNull(text.trimmed(), !text.trimmed().isEmpty());
}

// Marks the pending requests past their time EXPIRADO, those the condition
// picks or all; how many.
int expirePast(FDConnection &connection, const QString &where = QString(),
               const QList<std::pair<QString, QVariant>> &values = {})
{
    // RESPONDIDO_EM takes the deadline, not the present time, so tidy() counts the photo's days
    // from the moment the request ran out, however late it is marked. The condition is joined in
    // as SQL text; its values go through named parameters.
    FDQuery q(&connection, {u"UPDATE LIBERACOES SET SITUACAO = 'EXPIRADO', RESPONDIDO_EM = EXPIRA_EM"_s,
                            u"WHERE SITUACAO = 'PENDENTE' AND EXPIRA_EM <= CURRENT_TIMESTAMP"_s
                                + (where.isEmpty() ? QString() : u" AND "_s + where)});
    for (const auto &[name, value] : values)
        q.setParam(name, value);
    return q.execute();
}

} // namespace

QString stateName(State state)
{
    return QString::fromUtf16(stored[int(state)]);
}

QList<Host> hostsOf(FDConnection &connection, int placeId)
{
    // A request can only be answered by a host who signs in, hence the tests on USUARIO and SENHA.
    // ID settles the order of equal names.
    FDQuery q(&connection, {u"SELECT ID, NOME FROM ANFITRIOES WHERE ID_LOCALIDADE = :LOCAL AND ATIVO = 'S'"_s,
                            u"  AND USUARIO IS NOT NULL AND SENHA IS NOT NULL ORDER BY NOME, ID"_s});
    q.setParam(u"LOCAL"_s, placeId);
    q.open();
    QList<Host> hosts;
    for (int r = 0; r < q.recordCount(); ++r)
        hosts.append({q.value(r, u"ID"_s).toInt(), q.value(r, u"NOME"_s).toString()});
    q.close();
    return hosts;
}

int ask(FDConnection &connection, const Request &r, int seconds)
{
    // Bound by position below, so the order must stay that of the INSERT's columns, with the
    // seconds last for DATEADD. The name is trimmed before it is cut, so leading blanks do not use
    // up its 60 characters.
    const QList<QVariant> values{r.hostId,
                                 r.placeId,
                                 textOrNull(r.gatehouse.left(30)),
                                 r.name.trimmed().toUpper().left(60),
                                 textOrNull(r.document.left(20)),
                                 textOrNull(r.company.left(60)),
                                 valueOrNull(r.photo, !r.photo.isEmpty()),
                                 seconds};
    // Done before the transaction opens, so a value refused here has changed nothing.
    for (const QVariant &v : values)
        StorableText::require(v);
    int id = 0;
    // INSERT ... RETURNING reads as a select, which the driver does not
    // commit by itself: a transaction of its own, committed.
    connection.runInTransaction([&](QSqlQuery &q) {
        // The cast gives the bare placeholder a type inside DATEADD. With 120 seconds, a request
        // stored at 10:00:00 runs out at 10:02:00.
        q.prepare(u"INSERT INTO LIBERACOES (ID_ANFITRIAO, ID_LOCALIDADE, PORTARIA, NOME, CPF, EMPRESA, FOTO, EXPIRA_EM) "
                  u"VALUES (?, ?, ?, ?, ?, ?, ?, DATEADD(CAST(? AS INTEGER) SECOND TO CURRENT_TIMESTAMP)) RETURNING ID"_s);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            return q.lastError();
        id = q.value(0).toInt();
        return QSqlError();
    });
    return id;
}

Request byId(FDConnection &connection, int id, bool withPhoto)
{
    // This read also writes: the expiry, limited to the one id, has to precede the select or an
    // overdue request would still show as pending.
    expirePast(connection, u"ID = :ID"_s, {{u"ID"_s, id}});
    FDQuery q(&connection, {u"SELECT R.ID, R.ID_ANFITRIAO, A.NOME AS ANFITRIAO, R.ID_LOCALIDADE, R.PORTARIA, R.NOME,"_s,
                            u"  R.CPF, R.EMPRESA, R.PEDIDO_EM, R.EXPIRA_EM, R.SITUACAO, R.RESPONDIDO_EM, R.ID_VISITA"_s
                                + (withPhoto ? u", R.FOTO"_s : QString()),
                            u"FROM LIBERACOES R JOIN ANFITRIOES A ON A.ID = R.ID_ANFITRIAO WHERE R.ID = :ID"_s});
    q.setParam(u"ID"_s, id);
    q.open();
    Request r;
    if (!q.isEmpty()) {
        r.id = q.value(0, u"ID"_s).toInt();
        r.hostId = q.value(0, u"ID_ANFITRIAO"_s).toInt();
        r.host = q.value(0, u"ANFITRIAO"_s).toString();
        r.placeId = q.value(0, u"ID_LOCALIDADE"_s).toInt();
        r.gatehouse = q.value(0, u"PORTARIA"_s).toString();
        r.name = q.value(0, u"NOME"_s).toString();
        r.document = q.value(0, u"CPF"_s).toString();
        r.company = q.value(0, u"EMPRESA"_s).toString();
        r.askedAt = q.value(0, u"PEDIDO_EM"_s).toDateTime();
        r.expiresAt = q.value(0, u"EXPIRA_EM"_s).toDateTime();
        r.state = stateOf(q.value(0, u"SITUACAO"_s).toString());
        r.answeredAt = q.value(0, u"RESPONDIDO_EM"_s).toDateTime();
        r.visitId = q.value(0, u"ID_VISITA"_s).toLongLong();
        if (withPhoto) {
            r.photo = q.value(0, u"FOTO"_s).toByteArray();
            r.hasPhoto = !r.photo.isEmpty();
        }
    }
    q.close();
    return r;
}

bool cancel(FDConnection &connection, int id)
{
    // Unlike answer(), this does not look at EXPIRA_EM: an overdue request that nothing has marked
    // yet still becomes CANCELADO, and the result is true.
    FDQuery q(&connection, {u"UPDATE LIBERACOES SET SITUACAO = 'CANCELADO', RESPONDIDO_EM = CURRENT_TIMESTAMP"_s,
                            u"WHERE ID = :ID AND SITUACAO = 'PENDENTE'"_s});
    q.setParam(u"ID"_s, id);
    return q.execute() == 1;
}

bool answer(FDConnection &connection, int id, int hostId, bool release)
{
    // Check and change are one statement, so nothing can slip in between them. The deadline is
    // tested here because no expiry runs first; ">" complements the "<=" of expirePast(), so at
    // the exact deadline a request counts as expired.
    FDQuery q(&connection, {u"UPDATE LIBERACOES SET SITUACAO = :SITUACAO, RESPONDIDO_EM = CURRENT_TIMESTAMP"_s,
                            u"WHERE ID = :ID AND ID_ANFITRIAO = :ANFITRIAO AND SITUACAO = 'PENDENTE'"_s,
                            u"  AND EXPIRA_EM > CURRENT_TIMESTAMP"_s});
    q.setParam(u"SITUACAO"_s, stateName(release ? State::Released : State::Refused));
    q.setParam(u"ID"_s, id);
    q.setParam(u"ANFITRIAO"_s, hostId);
    try {
        return q.execute() == 1;
    } catch (const DatabaseError &e) {
        // Another answer (or the desk's withdrawal) to the same request
        // committed first.
        if (e.isConcurrentWrite())
            return false;
        // Other failures must reach the caller: false would say the request was already closed,
        // when in fact the answer could not be stored.
        throw;
    }
}

QList<Request> pendingOf(FDConnection &connection, int hostId)
{
    expirePast(connection, u"ID_ANFITRIAO = :ANFITRIAO"_s, {{u"ANFITRIAO"_s, hostId}});
    // IIF reduces the photo to a flag, so the list does not carry the pictures themselves.
    FDQuery q(&connection, {u"SELECT ID, PORTARIA, NOME, CPF, EMPRESA, PEDIDO_EM, EXPIRA_EM,"_s,
                            u"  IIF(FOTO IS NULL, 0, 1) AS TEM_FOTO FROM LIBERACOES"_s,
                            u"WHERE ID_ANFITRIAO = :ANFITRIAO AND SITUACAO = 'PENDENTE'"_s,
                            u"ORDER BY PEDIDO_EM, ID"_s});
    q.setParam(u"ANFITRIAO"_s, hostId);
    q.open();
    QList<Request> found;
    for (int r = 0; r < q.recordCount(); ++r) {
        // Fields not selected keep their defaults; Pending is the right state, since the query
        // picks no other.
        Request x;
        x.id = q.value(r, u"ID"_s).toInt();
        x.hostId = hostId;
        x.gatehouse = q.value(r, u"PORTARIA"_s).toString();
        x.name = q.value(r, u"NOME"_s).toString();
        x.document = q.value(r, u"CPF"_s).toString();
        x.company = q.value(r, u"EMPRESA"_s).toString();
        x.askedAt = q.value(r, u"PEDIDO_EM"_s).toDateTime();
        x.expiresAt = q.value(r, u"EXPIRA_EM"_s).toDateTime();
        // The page asks for the photo itself by the request's id.
        x.hasPhoto = q.value(r, u"TEM_FOTO"_s).toInt() == 1;
        found.append(x);
    }
    q.close();
    return found;
}

QStringList withdrawnSince(FDConnection &connection, int hostId, int seconds)
{
    // cancel() writes RESPONDIDO_EM, so here it is the time of the withdrawal. With 30 seconds, a
    // call at 10:00:30 goes back to 10:00:00.
    FDQuery q(&connection, {u"SELECT NOME FROM LIBERACOES WHERE ID_ANFITRIAO = :ANFITRIAO AND SITUACAO = 'CANCELADO'"_s,
                            u"  AND RESPONDIDO_EM >= DATEADD(-CAST(:SEGUNDOS AS INTEGER) SECOND TO CURRENT_TIMESTAMP)"_s,
                            u"ORDER BY RESPONDIDO_EM DESC"_s});
    q.setParam(u"ANFITRIAO"_s, hostId);
    q.setParam(u"SEGUNDOS"_s, seconds);
    q.open();
    QStringList names;
    for (int r = 0; r < q.recordCount(); ++r)
        names.append(q.value(r, u"NOME"_s).toString());
    q.close();
    return names;
}

QByteArray photoOf(FDConnection &connection, int id, int hostId)
{
    // The host's id is part of the condition, so another host's request gives the same empty
    // result as a removed photo.
    FDQuery q(&connection, {u"SELECT FOTO FROM LIBERACOES WHERE ID = :ID AND ID_ANFITRIAO = :ANFITRIAO"_s});
    q.setParam(u"ID"_s, id);
    q.setParam(u"ANFITRIAO"_s, hostId);
    q.open();
    const QByteArray photo = q.isEmpty() ? QByteArray() : q.value(0, u"FOTO"_s).toByteArray();
    q.close();
    return photo;
}

int tidy(FDConnection &connection)
{
    // Expiry goes first so that the photos of requests it marks can go in the same call. One that
    // ran out on Monday at 09:00 and is first tidied on Tuesday at 10:00 is marked and loses its
    // photo, adding 2 to the result.
    const int late = expirePast(connection);
    FDQuery photos(&connection, {u"UPDATE LIBERACOES SET FOTO = NULL WHERE FOTO IS NOT NULL"_s,
                                 u"  AND SITUACAO <> 'PENDENTE'"_s,
                                 u"  AND RESPONDIDO_EM <= DATEADD(-CAST(:DIAS AS INTEGER) DAY TO CURRENT_TIMESTAMP)"_s});
    photos.setParam(u"DIAS"_s, photoDays);
    return late + photos.execute();
}

} // namespace ReleaseRequests
