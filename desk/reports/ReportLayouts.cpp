/*
 * Describes where everything on the desk's reports is placed, in millimetres. The column functions
 * pair each dataset field with its caption, spreadsheet width and boxes on paper, and the layout
 * functions turn those lists into bands. The reports' spreadsheet writers take their columns from
 * the same lists, so a change to one shows on paper and in the file. The two period reports differ
 * only in their title and share one builder.
 */
#include "desk/reports/ReportLayouts.h"

#include "data/DateText.h"

using namespace Qt::StringLiterals;
using Report::Element;
using Report::aligned;
using Report::bold;
using Report::captionBox;
using Report::label;
using Report::pictureBox;
using Report::rule;
using Report::valueBox;
using Kind = Report::Element::Kind;

// Q_INIT_RESOURCE cannot be used inside a namespace, so this wrapper stays at global scope for the
// namespaced code below to call.
static void initReportResources()
{
    Q_INIT_RESOURCE(reports);
}

namespace {

const double right = 194.734;   // Pessoas no Local's right margin, from the left margin

// Builds what both period reports share: the picture, a block per visit closed by a rule, and the
// count. The caller supplies the title already positioned, because the two titles differ in place
// as well as in text.
Report::Layout periodo(const Element &title, bool placa)
{
    // Comes before the QImage below, which finds its bitmap only once the resources are
    // registered.
    initReportResources();
    Report::Layout layout;
    Element predios;
    predios.kind = Kind::Image;
    predios.image = QImage(u":/reports/predios.bmp"_s);
    predios.mm = QRectF(2.646, 2.381, 31.485, 27.781);
    layout.header = {33.073, {predios, title}};

    QList<Element> d = Report::elements(Report::visitColumns(placa), u"%1:"_s);
    // The plate takes a line of its own under the others.
    const double placaLine = placa ? 5.292 : 0;
    // This local name hides the Report::rule helper for the rest of the function, so the rule is
    // filled in field by field.
    Element rule;
    rule.kind = Kind::Rule;
    rule.mm = QRectF(2.646, 38.100 + placaLine, 192.088, 1.588);
    d.append(rule);
    // The band grows with the plate's line. An A4 page less two 6.35 mm margins, the header and
    // the footer leaves 241.967 mm: five bands of 41.540 mm fit, and five of 46.832 mm (234.160
    // mm) still do.
    layout.detail = {41.540 + placaLine, d};

    Element count;
    count.kind = Kind::Count;
    count.fontPt = 12;
    count.bold = true;
    count.align = Qt::AlignRight;
    count.mm = QRectF(32.279, 3.704, 17.198, 4.498);
    layout.footer = {9.260, {label(u"Total de visitas:"_s, 12, 2.646, 3.704, 28.575, 4.763), count}};
    return layout;
}

} // namespace

namespace ReportLayouts {

// The sheet widths are 0 because the ficha's spreadsheet writes these fields as caption and value
// rows, and takes its column widths from colunasFicha. The photo has neither caption nor caption
// box.
QList<Report::Column> colunasFichaCabecalho()
{
    const double h = 4.763;
    return {{u"CPF"_s, u"CPF"_s, 0, valueBox(12, 15.081, 13.229, 64.558, h), captionBox(12, 2.646, 13.229, 9.790, h)},
            {u"NOME"_s, u"NOME"_s, 0, valueBox(12, 18.521, 20.638, 101.600, h),
             captionBox(12, 2.646, 20.638, 13.494, h)},
            {u"EMPRESA"_s, u"EMPRESA"_s, 0, valueBox(12, 25.665, 27.252, 94.456, h),
             captionBox(12, 2.646, 27.252, 21.960, h)},
            {u"FOTO"_s, QString(), 0, pictureBox(153.194, 2.910, 30.956, 31.485), {}}};
}

QList<Report::Column> colunasFicha(bool placa)
{
    const double h = 4.763;
    QList<Report::Column> colunas{{u"DATA_VISITA"_s, u"Data"_s, 12, valueBox(12, 2.646, 2.381, 21.960, h), {}},
                                  {u"HORA_VISITA"_s, u"Hora"_s, 10, valueBox(12, 27.517, 2.381, 23.548, h), {}},
                                  {u"LOCALIDADE"_s, u"Local"_s, 30, valueBox(12, 54.504, 2.381, 49.477, h), {}},
                                  {u"PORTARIA"_s, u"Portaria"_s, 26, valueBox(12, 106.892, 2.381, 42.863, h), {}}};
    // Portaria ends at 149.755 mm, so the plate fits on the same line, from 152.400 to 177.800,
    // and the detail band keeps its height with or without it.
    if (placa)
        colunas.append({u"PLACA"_s, u"Placa"_s, 9, valueBox(12, 152.400, 2.381, 25.400, h), {}});
    return colunas;
}

Report::Layout fichaDoVisitante(bool placa)
{
    Report::Layout layout;
    layout.header = {35.190, {label(u"Relatório de Visitas do Visitante"_s, 14, 2.646, 2.910, 70.908, 5.821)}};
    layout.header.elements += Report::elements(colunasFichaCabecalho(), u"%1"_s);
    layout.detail = {9.525, Report::values(colunasFicha(placa))};
    // Empty, but its height still counts: it leaves 235.881 mm for rows of 9.525 mm, which is 24 a
    // page. Without it 26 would fit.
    layout.footer = {13.229, {}};
    return layout;
}

Report::Layout visitantePorPeriodo(bool placa)
{
    return periodo(label(u"Visitas por Data"_s, 14, 57.415, 14.552, 35.190, 5.821), placa);
}

Report::Layout visitantePorPeriodoELocal(bool placa)
{
    return periodo(label(u"Visitas por Período e Localidade"_s, 14, 40.481, 5.027, 73.290, 5.821), placa);
}

QList<Report::Column> colunasCrachas(bool placa)
{
    // A block per badge: the number large enough to read across a room,
    // the photo to recognise the person, then where the visitor went.
    const double h = 4.5, lx = 58.0, vx = 78.0, vw = 62.0, rx = 142.0, rvx = 157.0, rvw = right - 157.0;
    // Two pairs of caption and value share the space beside the photo: captions at 58 and 142,
    // values at 78 and 157. The left values end at 140, 2 mm before the right captions, and the
    // right ones end at the margin. The time follows the date on one line, from 176 to 194.734,
    // and needs no caption.
    QList<Report::Column> colunas{{u"CRACHA"_s, u"Crachá"_s, 8, aligned(bold(valueBox(26, 2.646, 1.5, 28.0, 11.0)), Qt::AlignHCenter), {}},
            {u"FOTO"_s, QString(), 0, pictureBox(33.0, 1.5, 22.0, 26.5), {}},
            {u"NOME"_s, u"Nome"_s, 32, bold(valueBox(10, vx, 1.5, right - vx, h)), captionBox(9, lx, 1.5, 20.0, h)},
            {u"EMPRESA"_s, u"Empresa"_s, 26, valueBox(9, vx, 7.5, vw, h), captionBox(9, lx, 7.5, 20.0, h)},
            {u"CPF"_s, u"Docto"_s, 15, valueBox(9, rvx, 7.5, rvw, h), captionBox(9, rx, 7.5, 15.0, h)},
            {u"LOCALIDADE"_s, u"Local"_s, 24, valueBox(9, vx, 12.5, vw, h), captionBox(9, lx, 12.5, 20.0, h)},
            {u"DATA_VISITA"_s, u"Entrada"_s, 11, valueBox(9, rvx, 12.5, 18.5, h), captionBox(9, rx, 12.5, 15.0, h)},
            {u"HORA_VISITA"_s, u"Hora"_s, 10, valueBox(9, rvx + 19.0, 12.5, rvw - 19.0, h), {}},
            {u"VISITADO"_s, u"Visitado"_s, 22, valueBox(9, vx, 17.5, vw, h), captionBox(9, lx, 17.5, 20.0, h)},
            {u"PORTARIA"_s, u"Portaria"_s, 22, valueBox(9, rvx, 17.5, rvw, h), captionBox(9, rx, 17.5, 15.0, h)},
            {u"LIBERADO_POR"_s, u"Liberado por"_s, 22, valueBox(9, vx, 22.5, vw, h),
             captionBox(9, lx, 22.5, 20.0, h)}};
    // Which cars are inside, for whoever must account for them.
    if (placa)
        colunas.append({u"PLACA"_s, u"Placa"_s, 9, bold(valueBox(9, rvx, 22.5, rvw, h)),
                        captionBox(9, rx, 22.5, 15.0, h)});
    return colunas;
}

QList<Report::Column> colunasSemCracha(bool placa)
{
    // One line per visit: the columns under their captions in the title.
    const auto coluna = [](const QString &field, const QString &caption, double sheetWidth, double left,
                           double width) -> Report::Column {
        // The two boxes are measured from different bands: the value from the top of its 5 mm row,
        // the caption from the top of the section's 15 mm title, where it sits under the heading.
        return {field, caption, sheetWidth, valueBox(8, left, 0.5, width, 4.0),
                bold(captionBox(8, left, 10.0, width, 4.0))};
    };
    // Neighbouring columns stay about 1 mm apart in both lists. The plate needs 14 mm and a gap:
    // name and place give 4 mm each, company, document and person visited 2 mm each, and Portaria
    // the last 1 mm. A width changed here moves each column after it.
    if (!placa)
        return {coluna(u"HORA_VISITA"_s, u"Hora"_s, 10, 2.646, 12.5),
                coluna(u"NOME"_s, u"Nome"_s, 32, 16.0, 42.0),
                coluna(u"EMPRESA"_s, u"Empresa"_s, 26, 59.0, 28.0),
                coluna(u"CPF"_s, u"Docto"_s, 15, 88.0, 22.0),
                coluna(u"LOCALIDADE"_s, u"Local"_s, 24, 111.0, 32.0),
                coluna(u"VISITADO"_s, u"Visitado"_s, 22, 144.0, 20.0),
                coluna(u"PORTARIA"_s, u"Portaria"_s, 22, 165.0, right - 165.0)};
    // The plate's room taken from the longest texts.
    return {coluna(u"HORA_VISITA"_s, u"Hora"_s, 10, 2.646, 12.5),
            coluna(u"NOME"_s, u"Nome"_s, 32, 16.0, 38.0),
            coluna(u"EMPRESA"_s, u"Empresa"_s, 26, 55.0, 26.0),
            coluna(u"CPF"_s, u"Docto"_s, 15, 82.0, 20.0),
            coluna(u"LOCALIDADE"_s, u"Local"_s, 24, 103.0, 28.0),
            coluna(u"VISITADO"_s, u"Visitado"_s, 22, 132.0, 18.0),
            coluna(u"PLACA"_s, u"Placa"_s, 9, 151.0, 14.0),
            coluna(u"PORTARIA"_s, u"Portaria"_s, 22, 166.0, right - 166.0)};
}

Report::Layout pessoasNoLocal(const QString &portaria, const QDateTime &emitidoEm, int comCracha, int semCracha,
                              bool placa)
{
    Report::Layout layout;
    layout.jobName = u"Pessoas no Local"_s;
    const double width = right - 2.646;
    layout.header = {22.0,
                     {bold(label(u"Pessoas no Local"_s, 16, 2.646, 2.0, 110.0, 7.5)),
                      label(portaria, 12, 2.646, 11.0, 110.0, 5.5),
                      aligned(label(u"Emitido em %1 %2"_s.arg(DateText::format(emitidoEm.date()),
                                                              DateText::formatTime(emitidoEm.time())),
                                    10, 114.0, 12.0, right - 114.0, 4.8),
                              Qt::AlignRight),
                      rule(2.646, 19.5, width)}};

    Element pagina;
    pagina.kind = Kind::PageNumber;
    // The markers stay unfilled, unlike those of the issue time above, because the layout is built
    // before there are pages to number.
    pagina.text = u"Página %1 de %2"_s;
    pagina.fontPt = 9;
    pagina.align = Qt::AlignRight;
    pagina.mm = QRectF(right - 50.0, 3.0, 50.0, 4.5);
    layout.footer = {9.0, {pagina}};

    // Shared by both sections. The caller stops early only when both lists are empty, so one of
    // them may still have no rows.
    const Report::Band nenhum{8.0, {label(u"Nenhum."_s, 10, 2.646, 1.5, 60.0, 5.0)}};

    Report::Section crachas;
    crachas.title = {10.0, {bold(label(u"Crachás em aberto"_s, 13, 2.646, 2.5, 120.0, 6.0))}};
    // The photo reaches lowest, to 28.0 mm, so the rule at 29.5 clears it and the 31 mm band
    // leaves a little room before the next badge.
    crachas.detail = {31.0, Report::elements(colunasCrachas(placa), u"%1:"_s)};
    crachas.detail.elements.append(rule(2.646, 29.5, width));
    crachas.empty = nenhum;

    Report::Section semCrachaHoje;
    semCrachaHoje.title = {15.0, {bold(label(u"Visitas de hoje sem crachá"_s, 13, 2.646, 2.5, 150.0, 6.0))}};
    semCrachaHoje.title.elements += Report::captions(colunasSemCracha(placa), u"%1"_s);
    semCrachaHoje.detail = {5.0, Report::values(colunasSemCracha(placa))};
    semCrachaHoje.empty = nenhum;
    // The caller passes its queries, row totals and rewinds by position, 0 for the badges and 1
    // for the visits without one. Reordering the sections means reordering them there too.
    layout.sections = {crachas, semCrachaHoje};

    // The totals are fixed text made from the counts the caller also sets as row totals, so they
    // do not depend on which rows have been read.
    layout.summary = {17.0,
                      {rule(2.646, 2.0, width),
                       bold(label(u"Total com crachá: %1"_s.arg(comCracha), 11, 2.646, 4.5, 100.0, 5.0)),
                       bold(label(u"Sem crachá hoje: %1"_s.arg(semCracha), 11, 2.646, 10.5, 100.0, 5.0))}};
    return layout;
}

} // namespace ReportLayouts
