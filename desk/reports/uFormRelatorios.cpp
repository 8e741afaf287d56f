/*
 * Lets the user choose one of two visit reports, a period and, for the second report, a place,
 * then shows the result in a modal preview that can also write it to a spreadsheet.
 * ImprimeVisitantePorData and ImprimeVisitantePorDataELocalidade only choose the query, layout,
 * parameter names and texts; imprime does the work for both. The queries and the place list are
 * reached through the shared data module DM, which the constructor already uses.
 */
#include "desk/reports/uFormRelatorios.h"

#include "data/FDQuery.h"
#include "data/U_DM.h"
#include "desk/reports/ReportLayouts.h"
#include "desk/reports/ReportPreview.h"
#include "data/DateText.h"
#include "ui/Messages.h"
#include "ui/StandardErrorBox.h"
#include "ui/ReportColumns.h"
#include "ui/Spreadsheet.h"
#include "ui/TabOrder.h"

#include <QShowEvent>

using namespace Qt::StringLiterals;

TForm_Relatorios *Form_Relatorios = nullptr;


TForm_Relatorios::TForm_Relatorios(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    RadioGroup1->setItems({u"Relatório de Visitantes por Período"_s,
                           u"Relatório de Visitantes por Período e Localidade"_s});
    RadioGroup1->setItemIndex(0);
    for (QLineEdit *date : {MaskEdit1, MaskEdit2})
        date->setInputMask(u"99/99/9999;_"_s);
    DBLookupComboBox_LocalVisitado->setListSource(DM->DS_Localidades, u"LOCALIDADE"_s, u"ID"_s);
    QList<QWidget *> order{DBLookupComboBox_LocalVisitado, btImprimir, MaskEdit1, MaskEdit2};
    QWidget::setTabOrder(RadioGroup1->buttons().last(), order.first());
    TabOrder::set(order);
    connect(RadioGroup1, &RadioGroup::itemClicked, this, &TForm_Relatorios::RadioGroup1Click);
    connect(btImprimir, &QPushButton::clicked, this, &TForm_Relatorios::btImprimirClick);
}

void TForm_Relatorios::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show event comes from the window system, such as a restore after minimising.
    // Skipping it keeps the period the user has typed.
    if (!event->spontaneous())
        FormShow();
}

void TForm_Relatorios::FormShow()
{
    const QDate today = QDate::currentDate();
    // The default period runs from the first of the current month to today: opened on 17 March, it
    // covers 1 to 17 March.
    MaskEdit1->setText(DateText::format(QDate(today.year(), today.month(), 1)));
    MaskEdit2->setText(DateText::format(today));
}

void TForm_Relatorios::RadioGroup1Click()
{
    const bool place = RadioGroup1->itemIndex() == 1;
    Label1->setVisible(place);
    DBLookupComboBox_LocalVisitado->setVisible(place);
    for (QWidget *w : {static_cast<QWidget *>(Label2), static_cast<QWidget *>(MaskEdit1),
                       static_cast<QWidget *>(Label7), static_cast<QWidget *>(MaskEdit2)})
        w->setVisible(true);
}

void TForm_Relatorios::btImprimirClick()
{
    if (RadioGroup1->itemIndex() == 1)
        ImprimeVisitantePorDataELocalidade();
    else
        ImprimeVisitantePorData();
}

void TForm_Relatorios::ImprimeVisitantePorData()
{
    imprime(DM->qryVisitasPorData, ReportLayouts::visitantePorPeriodo(DM->Placas()), {u"D1"_s, u"D2"_s, {}},
            u"Visitas por Data"_s, u"Visitas por Data"_s, {});
}

void TForm_Relatorios::ImprimeVisitantePorDataELocalidade()
{
    imprime(DM->qryVisitasPorDataPorLocalidade, ReportLayouts::visitantePorPeriodoELocal(DM->Placas()),
            {u"WDATA_INI"_s, u"WDATA_FIN"_s, {{u"WID"_s, DBLookupComboBox_LocalVisitado->keyValue()}}},
            u"Visitas por Período e Localidade"_s, u"Por Período e Localidade"_s,
            {u"Local: "_s + DBLookupComboBox_LocalVisitado->currentText()});
}

void TForm_Relatorios::imprime(FDQuery *query, const Report::Layout &layout, const Parametros &parametros,
                               const QString &titulo, const QString &folha, const QStringList &filtros)
{
    StandardErrorBox::run([&] {
        // The query is shared and is still open after an earlier preview, so it is closed before
        // it gets new parameter values.
        query->close();
        const QDate primeiroDia = DateText::parse(MaskEdit1->text());
        const QDate ultimoDia = DateText::parse(MaskEdit2->text());
        query->setParam(parametros.primeiroDia, primeiroDia);
        query->setParam(parametros.ultimoDia, ultimoDia);
        for (const auto &[nome, valor] : parametros.outros)
            query->setParam(nome, valor);
        query->open();
        query->first();
        // An empty period ends here, before any renderer or preview is built.
        if (query->isEmpty()) {
            Messages::information(u"Não existe Visitas nesse Período !!!"_s, this);
            return;
        }
        // The report reads its rows as it draws its pages.
        Report::Renderer report(layout, query);
        report.setTotalRows(query->countAll());
        // Starts the rows over by running the query again with the parameters set above, so the
        // pages can be drawn more than once.
        report.setRewind([query] {
            query->close();
            query->open();
        });
        // The preview keeps only a reference to the renderer, so report is declared first and
        // outlives it.
        ReportPreview preview(report, this);
        // The same rows and columns, the photos left out.
        const QString periodo =
            u"Período: %1 a %2"_s.arg(DateText::format(primeiroDia), DateText::format(ultimoDia));
        const bool placa = DM->Placas();
        // The texts and the plate setting are captured by copy, the query by pointer: a
        // spreadsheet is written from the query as it then stands.
        preview.setSpreadsheet([query, titulo, folha, periodo, filtros, placa](const QString &path) {
            const QList<Spreadsheet::Column> colunas = Report::sheetColumns(Report::visitColumns(placa));
            Spreadsheet planilha(path);
            planilha.addSheet(folha, Spreadsheet::widths(colunas));
            // The sheet is filled from the top down, so the order of these calls is the order of
            // the rows: title, period, one row per filter, a gap, headings, data.
            planilha.addTitle(titulo);
            planilha.addRow({periodo});
            for (const QString &filtro : filtros)
                planilha.addRow({filtro});
            planilha.skipRow();
            planilha.addHeading(Spreadsheet::captions(colunas));
            planilha.addRows(*query, colunas);
            planilha.close();
        });
        // Blocks until the preview is closed, which keeps the renderer and the layout alive while
        // pages are drawn.
        preview.exec();
    });
}
