#include "desk/reports/FichaDeVisitas.h"

#include "data/DateText.h"
#include "data/DocumentNumber.h"
#include "data/FDQuery.h"
#include "data/U_DM.h"
#include "desk/reports/ReportLayouts.h"
#include "desk/reports/ReportPreview.h"
#include "ui/Messages.h"

using namespace Qt::StringLiterals;

namespace FichaDeVisitas {

void imprime(const QString &documento, QWidget *parent)
{
    FDQuery *q = DM->qryVisitasDoVisitante;
    q->close();
    // Searched as the lookup stores documents, punctuation removed.
    q->setParam(0, DocumentNumber::normalised(documento));
    q->setParam(1, DateText::parse(u"01/01/2000"_s));
    q->setParam(2, QDate::currentDate());
    q->open();
    q->first();
    if (!q->isEmpty()) {
        const Report::Renderer report(ReportLayouts::fichaDoVisitante(), DM->DS_VisitasDoVisitante);
        ReportPreview(report, parent).exec();
    } else {
        Messages::information(u"Não foi encontra registro de Visita com este CPF/RG !!!"_s, parent);
    }
}

} // namespace FichaDeVisitas
