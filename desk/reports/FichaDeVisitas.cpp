#include "desk/reports/FichaDeVisitas.h"

#include "data/DateText.h"
#include "data/DocumentNumber.h"
#include "data/FDQuery.h"
#include "data/U_DM.h"
#include "desk/reports/ReportLayouts.h"
#include "desk/reports/ReportPreview.h"
#include "ui/Messages.h"
#include "ui/Spreadsheet.h"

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
        ReportPreview preview(report, parent);
        // The visits under the header's document, name and company; no photo.
        preview.setSpreadsheet([q](const QString &path) {
            const QList<Spreadsheet::Column> colunas{{u"DATA_VISITA"_s, u"Data"_s, 12},
                                                     {u"HORA_VISITA"_s, u"Hora"_s, 10},
                                                     {u"LOCALIDADE"_s, u"Local"_s, 30},
                                                     {u"PORTARIA"_s, u"Portaria"_s, 26}};
            Spreadsheet planilha(path);
            planilha.addSheet(u"Visitas do Visitante"_s, Spreadsheet::widths(colunas));
            planilha.addTitle(u"Relatório de Visitas do Visitante"_s);
            planilha.addRow({u"CPF"_s, q->value(0, u"CPF"_s)});
            planilha.addRow({u"NOME"_s, q->value(0, u"NOME"_s)});
            planilha.addRow({u"EMPRESA"_s, q->value(0, u"EMPRESA"_s)});
            planilha.addRow({u"Período"_s, q->param(q->paramNames().at(1)), q->param(q->paramNames().at(2))});
            planilha.skipRow();
            planilha.addHeading(Spreadsheet::captions(colunas));
            planilha.addRows(*q, colunas, u"VISITANTES.FOTO"_s);
            planilha.close();
        });
        preview.exec();
    } else {
        Messages::information(u"Não foi encontra registro de Visita com este CPF/RG !!!"_s, parent);
    }
}

} // namespace FichaDeVisitas
