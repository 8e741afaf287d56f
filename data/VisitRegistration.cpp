#include "data/VisitRegistration.h"

#include "data/AccessRestriction.h"
#include "data/DatabaseError.h"
#include "data/DocumentNumber.h"
#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/LicensePlate.h"
#include "data/StorableText.h"
#include "data/StoredProc.h"
#include "data/U_DM.h"
#include "data/DateText.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

using namespace Qt::StringLiterals;

namespace VisitRegistration {

bool badgeOpen(TDM &dm, int badge)
{
    FDQuery *q = dm.qryNroCrachaAberto;
    q->close();
    q->setParam(u"CRACHA"_s, badge);
    q->open();
    q->first();
    return !q->isEmpty();
}

int badgeNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    const int number = trimmed.toInt(&ok);
    return ok && number >= 0 ? number : -1;
}

Verdict check(TDM &dm, const FormState &form)
{
    Verdict verdict;
    if (!form.hasPhoto) {
        verdict.refusal = Refusal::NoPhoto;
        return verdict;
    }
    // Blanks and control characters around the document do not count.
    QString document = form.document;
    while (!document.isEmpty() && document.front() <= u' ')
        document.remove(0, 1);
    while (!document.isEmpty() && document.back() <= u' ')
        document.chop(1);
    if (document.isEmpty()) {
        verdict.refusal = Refusal::NoDocument;
        return verdict;
    }
    if (form.placeShown.isEmpty()) {
        verdict.refusal = Refusal::NoPlace;
        return verdict;
    }
    verdict.badge = badgeNumber(form.badgeText);
    if (verdict.badge < 0) {
        verdict.refusal = Refusal::InvalidBadge;
        return verdict;
    }
    bool plateValid = true;
    LicensePlate::stored(form.plateText, &plateValid);
    if (!plateValid) {
        verdict.refusal = Refusal::InvalidPlate;
        return verdict;
    }
    if (verdict.badge > 0 && badgeOpen(dm, verdict.badge)) {
        verdict.refusal = Refusal::BadgeInUse;
        return verdict;
    }
    if (const auto reason = AccessRestriction::reason(*dm.qryRestricao, DocumentNumber::normalised(form.document))) {
        verdict.refusal = Refusal::Restricted;
        verdict.restriction = *reason;
    }
    return verdict;
}

// Text the visit leaves empty is stored as empty text, never as NULL: a
// station file without a gatehouse name gives an empty gatehouse, like
// every other empty field.
static QString text(const QString &value)
{
    return value.isNull() ? u""_s : value;
}

// A call lost its connection after its commit was asked for: the server may
// have committed it before the link went. Reconnects and reads, in a
// transaction of its own, whether the row the call leaves behind exists.
// A server that died with the link is usually back within a second or two,
// so the reconnection is tried again for a few seconds before the outcome is
// given up as unknown (false: the caller shows the call's own failure).
static bool committedAfterAll(TDM &dm, const StoredProc &call, const DatabaseError &failure,
                              const QString &sql, const QVariantList &values, int alreadyOurs = 0)
{
    if (!call.commitSent() || !FDConnection::isConnectionLost(failure.sqlCode(), failure.message()))
        return false;
    constexpr int patienceMs = 10000;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        dm.FDConn->close();
        try {
            bool found = false;
            dm.FDConn->runInTransaction(
                [&](QSqlQuery &query) {
                    query.setForwardOnly(true);
                    if (!query.prepare(sql))
                        return query.lastError();
                    for (qsizetype i = 0; i < values.size(); ++i)
                        query.bindValue(int(i), values.at(i));
                    if (!query.exec())
                        return query.lastError();
                    found = query.next() && query.value(0).toInt() > alreadyOurs;
                    return QSqlError();
                },
                FDConnection::Ending::RollBack);
            return found;
        } catch (const DatabaseError &) {
            // not connected yet
        }
        if (waited.elapsed() >= patienceMs)
            return false;
        QThread::msleep(250);
    }
}

// The visits this desk registered within the current second, by their
// identifying values. The same visitor registered twice in one second at
// this gatehouse without a badge leaves two equal rows: only a row beyond
// those already confirmed can be the lost call's.
static int &confirmedThisSecond(QDate date, QTime time, const QString &key)
{
    static QDate second;
    static QTime secondTime;
    static QHash<QString, int> counts;
    if (date != second || time != secondTime) {
        second = date;
        secondTime = time;
        counts.clear();
    }
    return counts[key];
}

Outcome record(TDM &dm, const VisitRecord &visit, QDateTime *recordedAt)
{
    const QString document = DocumentNumber::normalised(visit.document);
    // All or nothing: a text the database cannot hold in the visit would
    // otherwise leave the visitor written and the visit not.
    for (const QString &typed : {document, visit.name, visit.company, visit.phone, visit.otherDocument, visit.visited,
                                 visit.obs, visit.gatehouse, visit.releasedBy})
        StorableText::require(typed);

    StoredProc *visitor = dm.SP_INS_UDP_VISITANTES;
    visitor->setParam(u"CPF"_s, document);
    visitor->setParam(u"NOME"_s, text(visit.name));
    visitor->setParam(u"EMPRESA"_s, text(visit.company));
    visitor->setParam(u"TELEFONE"_s, text(visit.phone));
    visitor->setParam(u"RG"_s, text(visit.otherDocument));
    visitor->setParam(u"ID_LOCAL_VISITADO"_s, visit.placeId);
    visitor->setParam(u"VISITADO"_s, text(visit.visited));
    visitor->setParam(u"FOTO"_s, visit.photo);
    visitor->setParam(u"OBS"_s, text(visit.obs));
    visitor->setParam(u"TIPO"_s, visit.type);
    visitor->setParam(u"VECTO_INTEGRACAO"_s, visit.deadline);
    visitor->execProc();

    const QDateTime now = dm.FDConn->serverNow();
    if (recordedAt)
        *recordedAt = now;

    StoredProc *call = dm.SP_GravaVisita;
    call->setParam(u"CPF"_s, document);
    call->setParam(u"ID_LOCAL_VISITADO"_s, visit.placeId);
    call->setParam(u"VISITADO"_s, text(visit.visited));
    const QDate date = now.date();
    const QTime time = now.time();
    call->setParam(u"DATA_VISITA"_s, date);
    call->setParam(u"HORA_VISITA"_s, time);
    call->setParam(u"CRACHA"_s, visit.badge);
    call->setParam(u"SITUACAO_CRACHA"_s, u"ABERTO"_s);
    call->setParam(u"PORTARIA"_s, text(visit.gatehouse));
    call->setParam(u"LIBERADO_POR"_s, text(visit.releasedBy));
    int &ours = confirmedThisSecond(date, time, document + u'|' + text(visit.gatehouse) + u'|'
                                                    + QString::number(visit.badge));
    // The entry is counted by the database in the visit's own transaction.
    call->clearTransactionContext();
    const bool withInvitation = visit.invitation > 0 && dm.FDConn->features().invitations();
    if (withInvitation) {
        call->setTransactionContext(u"CONVITE"_s, visit.invitation);
        call->readTransactionContext(u"CONVITE_RECUSADO"_s);
    }
    // The car's plate goes into the visit through the database's trigger,
    // as the procedure's parameters stay those every desk knows.
    const QString plate = LicensePlate::stored(visit.plate);
    if (!plate.isEmpty() && dm.FDConn->features().plates())
        call->setTransactionContext(u"PLACA"_s, plate);
    // The release is tied to this visit by the database, once.
    if (visit.releaseRequest > 0 && dm.FDConn->features().releaseRequests())
        call->setTransactionContext(u"LIBERACAO"_s, visit.releaseRequest);
    const auto settled = [&] {
        ++ours;
        if (!withInvitation)
            return Outcome::Registered;
        return call->transactionContext(u"CONVITE_RECUSADO"_s).isNull() ? Outcome::Registered
                                                                         : Outcome::RegisteredWithoutInvitation;
    };
    try {
        call->execProc();
    } catch (const DatabaseError &e) {
        if (e.message().contains(u"E_CRACHA_EM_USO"_s))
            return Outcome::BadgeInUse;
        // Ours is the visit with every identifying value this call sent: the
        // same visitor at the same second from another gatehouse or with
        // another badge is someone else's. Visits this desk already
        // registered with the same values in the same second are counted
        // out: only a row beyond them is this call's.
        if (committedAfterAll(dm, *call, e,
                              u"SELECT COUNT(*) FROM VISITAS WHERE CPF = ? AND DATA_VISITA = ? AND HORA_VISITA = ? "
                              u"AND PORTARIA IS NOT DISTINCT FROM ? AND CRACHA IS NOT DISTINCT FROM ?"_s,
                              {document, date, time, text(visit.gatehouse), visit.badge}, ours)) {
            ++ours;
            if (!withInvitation)
                return Outcome::Registered;
            // Its entry was counted with it, or not at all.
            FDQuery use(dm.FDConn, {u"SELECT COUNT(*) AS USOS FROM CONVITES_USOS WHERE ID_CONVITE = :CONVITE"_s,
                                    u"AND CPF = :CPF AND DATA_VISITA = :DATA AND HORA_VISITA = :HORA"_s});
            use.setParam(u"CONVITE"_s, visit.invitation);
            use.setParam(u"CPF"_s, document);
            use.setParam(u"DATA"_s, date);
            use.setParam(u"HORA"_s, time);
            use.open();
            return use.value(0, u"USOS"_s).toInt() > 0 ? Outcome::Registered : Outcome::RegisteredWithoutInvitation;
        }
        throw;
    }
    return settled();
}

void checkOut(TDM &dm, const QString &document, int badge)
{
    const QTime now = dm.FDConn->serverNow().time();
    StoredProc *call = dm.SP_BaixaCracha;
    call->setParam(u"CPF"_s, document);
    call->setParam(u"CRACHA"_s, badge);
    call->setParam(u"SITUACAO_CRACHA"_s, u"FECHADO"_s);
    const QString leaving = DateText::formatTime(now);
    call->setParam(u"HORA_SAIDA"_s, leaving);
    try {
        call->execProc();
    } catch (const DatabaseError &e) {
        // The check-out happened when the visitor's visit with this badge is
        // closed with the time of leaving this call sent.
        if (committedAfterAll(dm, *call, e,
                              u"SELECT 1 FROM VISITAS WHERE CPF = ? AND CRACHA = ? "
                              u"AND SITUACAO_CRACHA = 'FECHADO' AND HORA_SAIDA = ?"_s,
                              {document, badge, leaving}))
            return;
        throw;
    }
}

} // namespace VisitRegistration
