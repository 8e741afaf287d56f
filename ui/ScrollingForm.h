#pragma once

class QMainWindow;
class QScrollArea;

// A form larger than the screen scrolls instead of leaving controls out of
// reach: the window's central widget goes into a scroll area whose bars show
// only while the window is smaller than the form, and whichever control of
// the form takes the focus (by Tab, Enter or the program) is scrolled into
// view.
namespace ScrollingForm {

QScrollArea *install(QMainWindow *window);

} // namespace ScrollingForm
