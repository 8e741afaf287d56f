#pragma once

#include "ui/BandedReport.h"
#include "ui/Spreadsheet.h"

#include <QList>
#include <QString>

// A report's columns, each written once: the dataset's field, its caption,
// where the printed band shows it and how wide its spreadsheet column is.
// The band's elements, the sheet's columns and the select list the sheet
// reads are all made from one list of these, so a column added, moved or
// dropped there is added, moved or dropped everywhere.
namespace Report {

struct Column
{
    QString field;   // as the dataset's select list names it
    QString caption;   // the sheet's heading; the band prints it in its own format
    double sheetWidth = 0;   // characters
    // The value's box and font (a Field or a Picture); none when empty.
    Element value;
    // The caption's box and font; none when empty. A text of its own is
    // printed in place of the formatted caption.
    Element label;
    bool timeText = false;   // see Spreadsheet::Column
};

// The boxes of a column as the lists write them: the font size in points,
// then left, top, width and height in millimetres from the band's corner.
Element valueBox(double pt, double l, double t, double w, double h);
Element pictureBox(double l, double t, double w, double h);
Element captionBox(double pt, double l, double t, double w, double h);

// The band's elements in the list's order: each column's caption, the
// caption formatted through `captionFormat` ("%1:"), then its value.
QList<Element> elements(const QList<Column> &columns, const QString &captionFormat);
// The captions alone (a title band over the rows) and the values alone.
QList<Element> captions(const QList<Column> &columns, const QString &captionFormat);
QList<Element> values(const QList<Column> &columns);

// The columns a sheet writes, in the list's order: every one but the
// pictures, as a spreadsheet holds no photo.
QList<Spreadsheet::Column> sheetColumns(const QList<Column> &columns);

// The period reports' columns: the desk's period reports print them in
// their detail band, and they and the statistics' sheet of visits write
// them as a spreadsheet. With the plate: a fourth line under the others,
// for a database that keeps the visitor's car.
QList<Column> visitColumns(bool plate = false);

}   // namespace Report
