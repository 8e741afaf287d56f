#pragma once

#include "ui/Messages.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <exception>

class QWidget;

// Opens a secondary window: nothing while its reference is set; otherwise
// creates it owned by the main window, stores the reference and shows it
// modally. A failure shows the button's own message in a plain box. The
// reference is cleared when the window closes.
template <typename Window>
void openModalWindow(Window *&reference, QWidget *owner, const QString &failure)
{
    if (reference)
        return;
    QPointer<Window> window;
    try {
        window = new Window(owner);
        reference = window;
        QObject::connect(window, &QDialog::finished, window, [&reference] { reference = nullptr; });
        window->exec();
    } catch (const std::exception &) {
        Messages::plain(failure);
    }
    delete window.data();
}
