/*
 * Puts a proxy model between the dataset and the table view, so titles, date formats and text
 * colours change on screen while the dataset stays as it is. configure() builds the proxy, gives
 * it to the view and then arranges the columns, which needs the model in place. The proxy keeps
 * the dataset's row and column numbers, so the chosen order exists only in the view's header. A
 * model reset runs the arrangement again. setRowTextColour() finds the proxy through the view, so
 * it has to come after configure().
 */
#include "ui/DBGrid.h"

#include "data/DateText.h"

#include <QDate>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTime>

using namespace Qt::StringLiterals;

namespace {

// Titles, station formats, read-only cells.
class GridModel : public QIdentityProxyModel
{
public:
    GridModel(const QList<DBGrid::Column> &columns, QObject *parent)
        : QIdentityProxyModel(parent)
        , m_columns(columns)
    {
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // An identity proxy has the same rows as its source, so the row passed here is also the
        // dataset's record number.
        if (role == Qt::ForegroundRole && m_rowTextColour && index.isValid()) {
            const QColor colour = m_rowTextColour(index.row());
            if (colour.isValid())
                return colour;
        }
        const QVariant value = QIdentityProxyModel::data(index, role);
        // Roles other than display get the stored value, so code reading the edit role sees a real
        // date and not its text.
        if (role != Qt::DisplayRole)
            return value;
        if (value.metaType().id() == QMetaType::QByteArray)
            return QVariant();   // photos are not text
        if (value.isNull())
            return QString();    // an empty number is blank, not 0
        return DateText::forDisplay(value);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        const QVariant field = QIdentityProxyModel::headerData(section, orientation, Qt::DisplayRole);
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            for (const DBGrid::Column &c : m_columns)
                if (c.field.compare(field.toString(), Qt::CaseInsensitive) == 0)
                    return c.title;
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return QIdentityProxyModel::flags(index) & ~Qt::ItemIsEditable;
    }

    std::function<QColor(int)> m_rowTextColour;

private:
    QList<DBGrid::Column> m_columns;
};

// Every second record (the even record numbers, counting from one) is
// painted pale blue unless it is selected.
class StripedRows : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Row 0 is record 1 and stays plain; row 1 is record 2 and is painted. A QColor made from
        // a QRgb ignores the alpha byte, so a value without one is still opaque.
        if ((index.row() + 1) % 2 == 0 && !(option->state & QStyle::State_Selected))
            option->backgroundBrush = QColor(QRgb(DBGrid::stripeRgb));
    }
};

// The room the column's title and a typical value take at the fonts the
// grid has once styled; a cell keeps a margin each side, the grid line and
// a pixel for the text's rounding.
int neededWidth(QTableView *grid, int column, const QString &typical)
{
    // The fonts of a style sheet apply only after polishing; measured earlier, the widths would be
    // those of another font.
    grid->ensurePolished();
    QHeaderView *header = grid->horizontalHeader();
    header->ensurePolished();
    int needed = header->sectionSizeHint(column);
    if (!typical.isEmpty()) {
        const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        // With a frame margin of 2, margin is 3, so a value 70 pixels wide needs 70 + 6 + 2 = 78.
        needed = qMax(needed, grid->fontMetrics().horizontalAdvance(typical) + 2 * margin + 2);
    }
    return needed;
}

void arrange(QTableView *grid, QAbstractItemModel *dataset, const QList<DBGrid::Column> &columns)
{
    QAbstractItemModel *model = grid->model();
    QHeaderView *header = grid->horizontalHeader();
    // Hiding everything first leaves only the listed fields visible, also when this runs again
    // after a reset.
    for (int c = 0; c < model->columnCount(); ++c)
        grid->setColumnHidden(c, true);
    int visual = 0;
    for (const DBGrid::Column &column : columns) {
        for (int c = 0; c < model->columnCount(); ++c) {
            // Asks the dataset and not the proxy, whose header already gives the title in place of
            // the field name.
            if (dataset->headerData(c, Qt::Horizontal).toString().compare(column.field, Qt::CaseInsensitive) != 0)
                continue;
            grid->setColumnHidden(c, false);
            // moveSection() counts in visual positions, which earlier moves have shifted, so the
            // model column is translated first. For fields A, B, C listed as C, A: C moves from 2
            // to 0, then A, now at 1, stays at 1. A listed field the dataset lacks uses up no
            // position.
            header->moveSection(header->visualIndex(c), visual++);
            grid->setColumnWidth(c, qMax(column.width > 0 ? column.width : header->defaultSectionSize(),
                                         neededWidth(grid, c, column.typical)));
            break;
        }
    }
}

} // namespace

namespace DBGrid {

void configure(QTableView *grid, QAbstractItemModel *dataset, const QList<Column> &columns)
{
    auto *model = new GridModel(columns, grid);
    model->setSourceModel(dataset);
    grid->setModel(model);
    // The view does not take ownership of a delegate or a model, so both have the grid as parent.
    grid->setItemDelegate(new StripedRows(grid));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(20);
    arrange(grid, dataset, columns);
    // The column list is captured by value because resets come long after the caller's list may be
    // gone.
    QObject::connect(model, &QAbstractItemModel::modelReset, grid,
                     [grid, dataset, columns] { arrange(grid, dataset, columns); });
}

void setRowTextColour(QTableView *grid, std::function<QColor(int row)> colour)
{
    if (auto *model = dynamic_cast<GridModel *>(grid->model())) {
        model->m_rowTextColour = std::move(colour);
        // No model signal announces the new colours, so the repaint is asked for here.
        grid->viewport()->update();
    }
}

} // namespace DBGrid
