#pragma once

#include <QList>
#include <QString>

class QAbstractItemModel;
class QTableView;

// A read-only data grid over a dataset: chosen fields as columns, in the
// given order, with titles and widths; dates and times in the station's
// formats; whole rows selected; striped rows.
namespace DBGrid {

struct Column
{
    QString field;
    QString title;
    int width = -1;   // -1: the toolkit's default
};

void configure(QTableView *grid, QAbstractItemModel *dataset, const QList<Column> &columns);

// The row colour of the striped grids: a pale blue, colour value 16773087
// stored blue-green-red (red 223, green 239, blue 255).
inline constexpr unsigned stripeRgb = 0xDFEFFF;

} // namespace DBGrid
