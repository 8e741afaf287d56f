#pragma once

#include <functional>

class QWidget;

// Runs an action whenever the focus leaves a field: by Tab, Enter, a click
// or the program moving it. A message box or another window taking the
// focus is no departure from the field.
namespace FieldExit {
void install(QWidget *field, std::function<void()> action);
} // namespace FieldExit
