#include "desk/reports/PessoasNoLocal.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/StoredProc.h"
#include "data/U_DM.h"
#include "desk/reports/ReportLayouts.h"
#include "desk/reports/ReportPreview.h"
#include "ui/Messages.h"
#include "ui/Spreadsheet.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace PessoasNoLocal {

void imprime(const QString &portaria, QWidget *parent)
{
    const bool placa = DM->Placas();
    FDQuery *comCracha = DM->qryPessoasComCracha;
    FDQuery *semCracha = DM->qryVisitasSemCracha;
    // Photos are not kept once the report is closed, nor after a failure.
    struct Closer
    {
        FDQuery *a, *b;
        ~Closer()
        {
            a->close();
            b->close();
        }
    } closer{comCracha, semCracha};

    // One reading of the server's clock: the time printed and the day whose
    // visits without a badge are listed.
    const QDateTime servidor = DM->FDConn->serverNow();
    const QDate hoje = servidor.date();
    const QTime agora = servidor.time();

    comCracha->close();
    semCracha->close();
    semCracha->setParam(u"HOJE"_s, hoje);
    // The pages are laid out from the counts; the rows are read as the
    // pages are drawn and released afterwards.
    const int totalComCracha = comCracha->countAll();
    const int totalSemCracha = semCracha->countAll();
    if (totalComCracha == 0 && totalSemCracha == 0) {
        Messages::information(u"Não há pessoas registradas no local."_s, parent);
        return;
    }
    comCracha->open();
    semCracha->open();
    Report::Renderer report(ReportLayouts::pessoasNoLocal(portaria, QDateTime(hoje, agora), totalComCracha,
                                                          totalSemCracha, placa),
                            QList<FDQuery *>{comCracha, semCracha});
    const QList<std::pair<FDQuery *, int>> lists{{comCracha, totalComCracha}, {semCracha, totalSemCracha}};
    for (int s = 0; s < lists.size(); ++s) {
        FDQuery *query = lists.at(s).first;
        report.setTotalRows(s, lists.at(s).second);
        report.setRewind(s, [query] {
            query->close();
            query->open();
        });
    }
    ReportPreview preview(report, parent);
    // Both lists, a sheet each, under the report's title; no photo.
    const QDateTime emitidoEm(hoje, agora);
    preview.setSpreadsheet([comCracha, semCracha, portaria, emitidoEm, placa](const QString &path) {
        const QList<Spreadsheet::Column> crachas = Report::sheetColumns(ReportLayouts::colunasCrachas(placa));
        const QList<Spreadsheet::Column> semCrachaHoje = Report::sheetColumns(ReportLayouts::colunasSemCracha(placa));
        Spreadsheet planilha(path);
        const QList<std::tuple<QString, const QList<Spreadsheet::Column> *, FDQuery *>> folhas{
            {u"Crachás em aberto"_s, &crachas, comCracha}, {u"Visitas de hoje sem crachá"_s, &semCrachaHoje, semCracha}};
        for (const auto &[nome, colunas, dados] : folhas) {
            planilha.addSheet(nome, Spreadsheet::widths(*colunas));
            planilha.addTitle(u"Pessoas no Local - "_s + nome);
            planilha.addRow({portaria});
            planilha.addRow({u"Emitido em"_s, emitidoEm});
            planilha.skipRow();
            planilha.addHeading(Spreadsheet::captions(*colunas));
            planilha.addRows(*dados, *colunas);
        }
        planilha.close();
    });
    preview.exec();
}

} // namespace PessoasNoLocal
