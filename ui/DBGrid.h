#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <functional>

class QAbstractItemModel;
class QTableView;

// A read-only data grid over a dataset: chosen fields as columns, in the
// given order, with titles and widths; dates and times in the station's
// formats; whole rows selected; striped rows.
namespace DBGrid {

// A column is as wide as given, and never narrower than its title or a
// typical full-length value need at the grid's fonts: widths were chosen
// for narrower fonts than some stations have.
struct Column
{
    QString field;
    QString title;
    int width = -1;     // -1: the toolkit's default
    QString typical = QString();   // a full-length value of the field as stored
};

void configure(QTableView *grid, QAbstractItemModel *dataset, const QList<Column> &columns);

// Paints the text of each row in the colour the function gives for its
// record (0-based); an invalid colour keeps the grid's own. Only the text:
// the striped background stays. For a grid set up by configure().
void setRowTextColour(QTableView *grid, std::function<QColor(int row)> colour);

// The row colour of the striped grids: a pale blue, colour value 16773087
// stored blue-green-red (red 223, green 239, blue 255).
inline constexpr unsigned stripeRgb = 0xDFEFFF;

} // namespace DBGrid
