#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// The four kinds of message box, each with its caption and icon.
enum class MessageKind { Warning, Error, Information, Confirmation };

namespace Messages {

QString caption(MessageKind kind);

// Shows a modal box of the kind and returns the button pressed; a caption
// given replaces the kind's own.
QMessageBox::StandardButton show(MessageKind kind, const QString &text,
                                 QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                 QWidget *parent = nullptr, const QString &caption = QString());

inline void warning(const QString &text, QWidget *parent = nullptr)
{
    show(MessageKind::Warning, text, QMessageBox::Ok, parent);
}
inline void error(const QString &text, QWidget *parent = nullptr)
{
    show(MessageKind::Error, text, QMessageBox::Ok, parent);
}
inline void information(const QString &text, QWidget *parent = nullptr)
{
    show(MessageKind::Information, text, QMessageBox::Ok, parent);
}
// Yes / No; true when the user answered Yes. With noByDefault, Enter (the
// default button) answers No: for a question whose Yes cannot be undone.
bool confirm(const QString &text, QWidget *parent = nullptr, bool noByDefault = false);

// A box without icon, with one OK button, centred on the screen; its caption
// is the program's name.
void plain(const QString &text);

} // namespace Messages
