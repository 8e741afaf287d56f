#pragma once

#include <QList>

class QWidget;

namespace TabOrder {

// Tab moves through the widgets in the order given.
void set(const QList<QWidget *> &order);

} // namespace TabOrder
