#pragma once

#include "ui/Messages.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <type_traits>

class QWidget;

// Opens a secondary window: nothing while its reference is set; otherwise
// creates it with the given function (the window owned by the main
// window), stores the reference and shows it modally. A failure shows the
// button's own message in a plain box. The reference is cleared when the
// window closes.
template <typename Window>
void openModalWindow(Window *&reference, const QString &failure,
                     const std::function<std::type_identity_t<Window> *()> &create)
{
    if (reference)
        return;
    QPointer<Window> window;
    try {
        window = create();
        reference = window;
        QObject::connect(window, &QDialog::finished, window, [&reference] { reference = nullptr; });
        window->exec();
    } catch (const std::exception &) {
        Messages::plain(failure);
    }
    delete window.data();
}

// The same for a window that needs nothing but its owner.
template <typename Window>
void openModalWindow(Window *&reference, QWidget *owner, const QString &failure)
{
    openModalWindow<Window>(reference, failure, [owner] { return new Window(owner); });
}
