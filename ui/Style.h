#pragma once

#include <QString>

class QApplication;

// Applies a named visual style shipped with the program to every window.
// When the style cannot be applied, an error box says so and the program
// keeps the default look. Returns whether it was applied.
bool applyNamedStyle(QApplication &app, const QString &name);
