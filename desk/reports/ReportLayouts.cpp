#include "desk/reports/ReportLayouts.h"

#include "data/DateText.h"

using namespace Qt::StringLiterals;
using Report::Element;
using Report::aligned;
using Report::bold;
using Report::field;
using Report::label;
using Report::picture;
using Report::rule;
using Kind = Report::Element::Kind;

static void initReportResources()
{
    Q_INIT_RESOURCE(reports);
}

namespace {

Report::Layout periodo(const Element &title)
{
    initReportResources();
    Report::Layout layout;
    Element predios;
    predios.kind = Kind::Image;
    predios.image = QImage(u":/reports/predios.bmp"_s);
    predios.mm = QRectF(2.646, 2.381, 31.485, 27.781);
    layout.header = {33.073, {predios, title}};

    const double h = 4.763;
    QList<Element> d{
        label(u"Nome:"_s, 10, 2.646, 1.588, 13.494, h),            field(u"NOME"_s, 10, 2.646, 7.144, 88.900, h),
        label(u"Entrada pela:"_s, 10, 93.663, 1.588, 28.840, h),   field(u"PORTARIA"_s, 10, 93.663, 7.144, 50.271, h),
        label(u"Local a visitar:"_s, 10, 145.786, 1.588, 28.046, h), field(u"LOCALIDADE"_s, 10, 145.786, 7.144, 50.536, h),
        label(u"Empresa:"_s, 10, 2.646, 14.552, 21.960, h),        field(u"EMPRESA"_s, 10, 2.646, 19.579, 69.586, h),
        label(u"Docto:"_s, 10, 75.671, 14.552, 9.790, h),          field(u"CPF"_s, 10, 75.671, 19.579, 41.275, h),
        label(u"Pessoa visitada:"_s, 10, 119.856, 14.552, 29.369, h), field(u"VISITADO"_s, 10, 119.856, 19.579, 49.742, h),
        label(u"Data visita:"_s, 10, 2.646, 26.988, 27.517, h),    field(u"DATA_VISITA"_s, 10, 2.646, 31.750, 32.808, h),
        label(u"Hora visita:"_s, 10, 40.481, 26.988, 28.046, h),   field(u"HORA_VISITA"_s, 10, 40.481, 31.750, 32.808, h),
        label(u"Saída visita:"_s, 10, 75.671, 26.988, 28.046, h),  field(u"HORA_SAIDA"_s, 10, 75.671, 31.750, 32.808, h),
        label(u"Obsrvações:"_s, 10, 112.184, 25.929, 28.046, h),   field(u"OBS"_s, 10, 112.184, 31.750, 50.800, h),
        picture(u"FOTO"_s, 173.038, 12.965, 21.696, 23.548),
    };
    Element rule;
    rule.kind = Kind::Rule;
    rule.mm = QRectF(2.646, 38.100, 192.088, 1.588);
    d.append(rule);
    layout.detail = {41.540, d};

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

Report::Layout fichaDoVisitante()
{
    Report::Layout layout;
    const double h = 4.763;
    layout.header = {35.190,
                     {label(u"Relatório de Visitas do Visitante"_s, 14, 2.646, 2.910, 70.908, 5.821),
                      label(u"CPF"_s, 12, 2.646, 13.229, 9.790, h), field(u"CPF"_s, 12, 15.081, 13.229, 64.558, h),
                      label(u"NOME"_s, 12, 2.646, 20.638, 13.494, h), field(u"NOME"_s, 12, 18.521, 20.638, 101.600, h),
                      label(u"EMPRESA"_s, 12, 2.646, 27.252, 21.960, h),
                      field(u"EMPRESA"_s, 12, 25.665, 27.252, 94.456, h),
                      picture(u"FOTO"_s, 153.194, 2.910, 30.956, 31.485)}};
    layout.detail = {9.525,
                     {field(u"DATA_VISITA"_s, 12, 2.646, 2.381, 21.960, h),
                      field(u"HORA_VISITA"_s, 12, 27.517, 2.381, 23.548, h),
                      field(u"LOCALIDADE"_s, 12, 54.504, 2.381, 49.477, h),
                      field(u"PORTARIA"_s, 12, 106.892, 2.381, 42.863, h)}};
    layout.footer = {13.229, {}};
    return layout;
}

Report::Layout visitantePorPeriodo()
{
    return periodo(label(u"Visitas por Data"_s, 14, 57.415, 14.552, 35.190, 5.821));
}

Report::Layout visitantePorPeriodoELocal()
{
    return periodo(label(u"Visitas por Período e Localidade"_s, 14, 40.481, 5.027, 73.290, 5.821));
}

Report::Layout pessoasNoLocal(const QString &portaria, const QDateTime &emitidoEm, int comCracha, int semCracha)
{
    Report::Layout layout;
    layout.jobName = u"Pessoas no Local"_s;
    const double right = 194.734;   // the right margin, from the left margin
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
    pagina.text = u"Página %1 de %2"_s;
    pagina.fontPt = 9;
    pagina.align = Qt::AlignRight;
    pagina.mm = QRectF(right - 50.0, 3.0, 50.0, 4.5);
    layout.footer = {9.0, {pagina}};

    const Report::Band nenhum{8.0, {label(u"Nenhum."_s, 10, 2.646, 1.5, 60.0, 5.0)}};

    // A block per badge: the number large enough to read across a room,
    // the photo to recognise the person, then where the visitor went.
    const double h = 4.5, lx = 58.0, vx = 78.0, vw = 62.0, rx = 142.0, rvx = 157.0, rvw = right - 157.0;
    Report::Section crachas;
    crachas.title = {10.0, {bold(label(u"Crachás em aberto"_s, 13, 2.646, 2.5, 120.0, 6.0))}};
    crachas.detail = {31.0,
                      {aligned(bold(field(u"CRACHA"_s, 26, 2.646, 1.5, 28.0, 11.0)), Qt::AlignHCenter),
                       picture(u"FOTO"_s, 33.0, 1.5, 22.0, 26.5),
                       label(u"Nome:"_s, 9, lx, 1.5, 20.0, h), bold(field(u"NOME"_s, 10, vx, 1.5, right - vx, h)),
                       label(u"Empresa:"_s, 9, lx, 7.5, 20.0, h), field(u"EMPRESA"_s, 9, vx, 7.5, vw, h),
                       label(u"Docto:"_s, 9, rx, 7.5, 15.0, h), field(u"CPF"_s, 9, rvx, 7.5, rvw, h),
                       label(u"Local:"_s, 9, lx, 12.5, 20.0, h), field(u"LOCALIDADE"_s, 9, vx, 12.5, vw, h),
                       label(u"Entrada:"_s, 9, rx, 12.5, 15.0, h), field(u"DATA_VISITA"_s, 9, rvx, 12.5, 18.5, h),
                       field(u"HORA_VISITA"_s, 9, rvx + 19.0, 12.5, rvw - 19.0, h),
                       label(u"Visitado:"_s, 9, lx, 17.5, 20.0, h), field(u"VISITADO"_s, 9, vx, 17.5, vw, h),
                       label(u"Portaria:"_s, 9, rx, 17.5, 15.0, h), field(u"PORTARIA"_s, 9, rvx, 17.5, rvw, h),
                       label(u"Liberado por:"_s, 9, lx, 22.5, 20.0, h), field(u"LIBERADO_POR"_s, 9, vx, 22.5, vw, h),
                       rule(2.646, 29.5, width)}};
    crachas.empty = nenhum;

    // One line per visit: the columns under their names in the title.
    struct Column
    {
        QString title, field;
        double left, width;
    };
    const QList<Column> columns{{u"Hora"_s, u"HORA_VISITA"_s, 2.646, 12.5},
                                {u"Nome"_s, u"NOME"_s, 16.0, 42.0},
                                {u"Empresa"_s, u"EMPRESA"_s, 59.0, 28.0},
                                {u"Docto"_s, u"CPF"_s, 88.0, 22.0},
                                {u"Local"_s, u"LOCALIDADE"_s, 111.0, 32.0},
                                {u"Visitado"_s, u"VISITADO"_s, 144.0, 20.0},
                                {u"Portaria"_s, u"PORTARIA"_s, 165.0, right - 165.0}};
    Report::Section semCrachaHoje;
    semCrachaHoje.title = {15.0, {bold(label(u"Visitas de hoje sem crachá"_s, 13, 2.646, 2.5, 150.0, 6.0))}};
    semCrachaHoje.detail.heightMm = 5.0;
    for (const Column &c : columns) {
        semCrachaHoje.title.elements.append(bold(label(c.title, 8, c.left, 10.0, c.width, 4.0)));
        semCrachaHoje.detail.elements.append(field(c.field, 8, c.left, 0.5, c.width, 4.0));
    }
    semCrachaHoje.empty = nenhum;
    layout.sections = {crachas, semCrachaHoje};

    layout.summary = {17.0,
                      {rule(2.646, 2.0, width),
                       bold(label(u"Total com crachá: %1"_s.arg(comCracha), 11, 2.646, 4.5, 100.0, 5.0)),
                       bold(label(u"Sem crachá hoje: %1"_s.arg(semCracha), 11, 2.646, 10.5, 100.0, 5.0))}};
    return layout;
}

} // namespace ReportLayouts
