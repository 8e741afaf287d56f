/*
 * Searches one visitor's visits by document, from 1 January 2000 to today, and shows them in a
 * modal preview, or tells the user that there are none. The preview's spreadsheet writer reads the
 * same query that decided between the two, so that query has to stay open until exec() returns.
 */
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
    const bool placa = DM->Placas();
    FDQuery *q = DM->qryVisitasDoVisitante;
    const QDate desde(2000, 1, 1);
    const QDate ate = QDate::currentDate();
    q->close();
    // Searched as the lookup stores documents, punctuation removed.
    q->setParam(u"WCPF"_s, DocumentNumber::normalised(documento));
    q->setParam(u"D1"_s, desde);
    q->setParam(u"D2"_s, ate);
    q->open();
    q->first();
    if (!q->isEmpty()) {
        const Report::Renderer report(ReportLayouts::fichaDoVisitante(placa), DM->DS_VisitasDoVisitante);
        // The preview's page view keeps a reference to the renderer, so report is declared first
        // and destroyed last.
        ReportPreview preview(report, parent);
        // The visits under the header's document, name and company; no photo.
        preview.setSpreadsheet([q, desde, ate, placa](const QString &path) {
            const QList<Spreadsheet::Column> colunas = Report::sheetColumns(ReportLayouts::colunasFicha(placa));
            Spreadsheet planilha(path);
            planilha.addSheet(u"Visitas do Visitante"_s, Spreadsheet::widths(colunas));
            planilha.addTitle(u"Relatório de Visitas do Visitante"_s);
            // The visitor's own data is read from row 0, which exists because this branch runs
            // only for a non-empty result; each field becomes a caption and value row above the
            // table.
            for (const Spreadsheet::Column &c : Report::sheetColumns(ReportLayouts::colunasFichaCabecalho()))
                planilha.addRow({c.caption, q->value(0, c.field)});
            planilha.addRow({u"Período"_s, desde, ate});
            planilha.skipRow();
            planilha.addHeading(Spreadsheet::captions(colunas));
            planilha.addRows(*q, colunas);
            planilha.close();
        });
        preview.exec();
    } else {
        Messages::information(u"Não foi encontra registro de Visita com este CPF/RG !!!"_s, parent);
    }
}

} // namespace FichaDeVisitas
