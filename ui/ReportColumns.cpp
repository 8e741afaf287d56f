/*
 * Turns one list of columns into the elements of a printed band or the columns of a spreadsheet.
 * The box helpers leave field and text blank; appendCaption and appendValue fill them in on a copy
 * of each box and skip the columns that have none. sheetColumns ignores the positions and takes
 * the fields, headings and widths.
 */
#include "ui/ReportColumns.h"

using namespace Qt::StringLiterals;

namespace Report {

Element valueBox(double pt, double l, double t, double w, double h)
{
    return field(QString(), pt, l, t, w, h);
}

Element pictureBox(double l, double t, double w, double h)
{
    return picture(QString(), l, t, w, h);
}

Element captionBox(double pt, double l, double t, double w, double h)
{
    return label(QString(), pt, l, t, w, h);
}

namespace {

void appendCaption(QList<Element> &out, const Column &c, const QString &captionFormat)
{
    // An empty rectangle means the column prints no caption, as with the photo.
    if (c.label.mm.isEmpty())
        return;
    Element e = c.label;
    // With the format "%1:" the caption "Nome" prints as "Nome:"; a label with a text of its own
    // bypasses the format and must carry its own colon.
    if (e.text.isEmpty())
        e.text = captionFormat.arg(c.caption);
    out.append(e);
}

void appendValue(QList<Element> &out, const Column &c)
{
    if (c.value.mm.isEmpty())
        return;
    Element e = c.value;
    // The field name comes from the column, so the printed value and the sheet read the same
    // field.
    e.field = c.field;
    out.append(e);
}

}   // namespace

QList<Element> elements(const QList<Column> &columns, const QString &captionFormat)
{
    QList<Element> out;
    for (const Column &c : columns) {
        appendCaption(out, c, captionFormat);
        appendValue(out, c);
    }
    return out;
}

QList<Element> captions(const QList<Column> &columns, const QString &captionFormat)
{
    QList<Element> out;
    for (const Column &c : columns)
        appendCaption(out, c, captionFormat);
    return out;
}

QList<Element> values(const QList<Column> &columns)
{
    QList<Element> out;
    for (const Column &c : columns)
        appendValue(out, c);
    return out;
}

QList<Spreadsheet::Column> sheetColumns(const QList<Column> &columns)
{
    QList<Spreadsheet::Column> out;
    // The kind of the value box decides, not the field's name, so another picture column is left
    // out without a change here.
    for (const Column &c : columns)
        if (c.value.kind != Element::Kind::Picture)
            out.append({c.field, c.caption, c.sheetWidth, c.timeText});
    return out;
}

QList<Column> visitColumns(bool plate)
{
    const double h = 4.763;
    // The remarks' printed caption keeps the spelling of the first layout.
    Element obs = captionBox(10, 112.184, 25.929, 28.046, h);
    obs.text = u"Obsrvações:"_s;
    // The order is also that of the sheet's columns. Boxes are placed by hand: the photo starts at
    // 12.965 mm because LOCALIDADE, which reaches over it sideways, ends at 7.144 + 4.763 = 11.907
    // mm.
    QList<Column> columns{
        {u"NOME"_s, u"Nome"_s, 32, valueBox(10, 2.646, 7.144, 88.900, h), captionBox(10, 2.646, 1.588, 13.494, h)},
        {u"PORTARIA"_s, u"Entrada pela"_s, 22, valueBox(10, 93.663, 7.144, 50.271, h),
         captionBox(10, 93.663, 1.588, 28.840, h)},
        {u"LOCALIDADE"_s, u"Local a visitar"_s, 24, valueBox(10, 145.786, 7.144, 50.536, h),
         captionBox(10, 145.786, 1.588, 28.046, h)},
        {u"EMPRESA"_s, u"Empresa"_s, 26, valueBox(10, 2.646, 19.579, 69.586, h),
         captionBox(10, 2.646, 14.552, 21.960, h)},
        {u"CPF"_s, u"Docto"_s, 15, valueBox(10, 75.671, 19.579, 41.275, h), captionBox(10, 75.671, 14.552, 9.790, h)},
        {u"VISITADO"_s, u"Pessoa visitada"_s, 22, valueBox(10, 119.856, 19.579, 49.742, h),
         captionBox(10, 119.856, 14.552, 29.369, h)},
        {u"DATA_VISITA"_s, u"Data visita"_s, 11, valueBox(10, 2.646, 31.750, 32.808, h),
         captionBox(10, 2.646, 26.988, 27.517, h)},
        {u"HORA_VISITA"_s, u"Hora visita"_s, 10, valueBox(10, 40.481, 31.750, 32.808, h),
         captionBox(10, 40.481, 26.988, 28.046, h)},
        {u"HORA_SAIDA"_s, u"Saída visita"_s, 11, valueBox(10, 75.671, 31.750, 32.808, h),
         captionBox(10, 75.671, 26.988, 28.046, h), true},
        {u"OBS"_s, u"Observações"_s, 30, valueBox(10, 112.184, 31.750, 50.800, h), obs},
        {u"FOTO"_s, QString(), 0, pictureBox(173.038, 12.965, 21.696, 23.548), {}},
    };
    // The values above end at 31.750 + 4.763 = 36.513 mm, so this line at 37.306 clears them and
    // reaches down to 42.069 mm. The caption stands to the left of its value, ending at 16.140 mm,
    // just before 16.404.
    if (plate)
        columns.append({u"PLACA"_s, u"Placa"_s, 9, valueBox(10, 16.404, 37.306, 30.163, h),
                        captionBox(10, 2.646, 37.306, 13.494, h)});
    return columns;
}

}   // namespace Report
