#include "desk/reports/ReportLayouts.h"

using namespace Qt::StringLiterals;
using Report::Element;
using Kind = Report::Element::Kind;

static void initReportResources()
{
    Q_INIT_RESOURCE(reports);
}

namespace {

Element label(const QString &text, double pt, double l, double t, double w, double h)
{
    Element e;
    e.kind = Kind::Label;
    e.text = text;
    e.fontPt = pt;
    e.mm = QRectF(l, t, w, h);
    return e;
}

Element field(const QString &name, double pt, double l, double t, double w, double h)
{
    Element e;
    e.kind = Kind::Field;
    e.field = name;
    e.fontPt = pt;
    e.mm = QRectF(l, t, w, h);
    return e;
}

Element picture(const QString &name, double l, double t, double w, double h)
{
    Element e;
    e.kind = Kind::Picture;
    e.field = name;
    e.mm = QRectF(l, t, w, h);
    return e;
}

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

} // namespace ReportLayouts
