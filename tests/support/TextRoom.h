#pragma once

#include <QStringList>

class QWidget;

// Finds the texts a window cannot show whole: for every visible label,
// button, check and radio box, entry field and drop-down (with the text it
// holds now), tab and grid (column titles and the cells it holds now), the
// room its control gives the text, measured through the widget's own style
// and font, against the room the text needs. Each text cut is described as
// "object: «text» needs N px, has M px".
namespace TextRoom {

QStringList cutTexts(QWidget *window);

// With QUELMORA_SCREENSHOTS set to a folder, saves the window there as
// NAME.png, to be looked at; otherwise does nothing.
void saveScreenshot(QWidget *window, const QString &name);

} // namespace TextRoom
