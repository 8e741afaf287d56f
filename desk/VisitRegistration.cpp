/*
 * Writes a visit and its badge to the database through the stored procedures of the data module,
 * and closes it again at check-out. record saves the visitor first, then asks for the date and
 * time, then saves the visit with both. The procedure objects belong to the shared TDM, so
 * parameters set here stay on them until the next call sets them again.
 */
#include "desk/VisitRegistration.h"

#include "data/DatabaseError.h"
#include "data/DocumentNumber.h"
#include "data/FDQuery.h"
#include "data/StoredProc.h"
#include "data/U_DM.h"
#include "ui/DateText.h"

using namespace Qt::StringLiterals;

namespace VisitRegistration {

QString normalisedDocument(const QString &typed)
{
    return DocumentNumber::normalised(typed);
}

bool badgeOpen(TDM &dm, int badge)
{
    // Reopened on each call, so the answer is for this badge and not for an earlier one.
    FDQuery *q = dm.qryNroCrachaAberto;
    q->close();
    q->setParam(0, badge);
    q->open();
    q->first();
    return !q->isEmpty();
}

// Text the visit leaves empty is stored as empty text, never as NULL: a
// station file without a gatehouse name gives an empty gatehouse, like
// every other empty field.
static QString text(const QString &value)
{
    return value.isNull() ? u""_s : value;
}

Outcome record(TDM &dm, const VisitRecord &visit)
{
    // Both procedures below get this same form of the document, which ties the visit to its
    // visitor.
    const QString document = normalisedDocument(visit.document);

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

    // Has to run before its DATA and HORA are read below; the visit takes its time from here, not
    // from the station's clock.
    dm.SP_DataHora_Server->execProc();

    StoredProc *call = dm.SP_GravaVisita;
    call->setParam(u"CPF"_s, document);
    call->setParam(u"ID_LOCAL_VISITADO"_s, visit.placeId);
    call->setParam(u"VISITADO"_s, text(visit.visited));
    call->setParam(u"DATA_VISITA"_s, dm.SP_DataHora_Server->param(u"DATA"_s).toDate());
    call->setParam(u"HORA_VISITA"_s, dm.SP_DataHora_Server->param(u"HORA"_s).toTime());
    call->setParam(u"CRACHA"_s, visit.badge);
    call->setParam(u"SITUACAO_CRACHA"_s, u"ABERTO"_s);
    call->setParam(u"PORTARIA"_s, text(visit.gatehouse));
    call->setParam(u"LIBERADO_POR"_s, text(visit.releasedBy));
    try {
        call->execProc();
    } catch (const DatabaseError &e) {
        // The refusal is recognised by this code within the message. By then the visitor procedure
        // has already run. Other database errors go on to the caller.
        if (e.message().contains(u"E_CRACHA_EM_USO"_s))
            return Outcome::BadgeInUse;
        throw;
    }
    return Outcome::Registered;
}

void checkOut(TDM &dm, const QString &document, int badge)
{
    dm.SP_DataHora_Server->execProc();
    StoredProc *call = dm.SP_BaixaCracha;
    // The document is passed as given, unlike in record, so callers hand over the form the
    // database returned.
    call->setParam(u"CPF"_s, document);
    call->setParam(u"CRACHA"_s, badge);
    call->setParam(u"SITUACAO_CRACHA"_s, u"FECHADO"_s);
    call->setParam(u"HORA_SAIDA"_s, DateText::formatTime(dm.SP_DataHora_Server->param(u"HORA"_s).toTime()));
    call->execProc();
}

} // namespace VisitRegistration
