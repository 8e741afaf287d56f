#pragma once

#include <QString>

class QWidget;

namespace SaveFileDialog {

// Asks where to save a file of one kind ("PDF", "pdf"): the path chosen,
// with ".suffix" added when the name typed lacks it; empty when cancelled.
QString ask(QWidget *parent, const QString &caption, const QString &kind, const QString &suffix);

} // namespace SaveFileDialog
