/*
 * Links each widget to the next, front to back, pair by pair.
 */
#include "ui/TabOrder.h"

#include <QWidget>

namespace TabOrder {

void set(const QList<QWidget *> &order)
{
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

} // namespace TabOrder
