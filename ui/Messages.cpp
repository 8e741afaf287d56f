/*
 * Builds the application's modal message boxes. The kind picks the caption and the icon through
 * two parallel switches, and show and confirm pass both to a QMessageBox that lives on the stack
 * until exec returns with the answer. plain stands apart: it takes no kind and no parent, and it
 * places itself on the screen.
 */
#include "ui/Messages.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace Messages {

QString caption(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return u"Warning"_s;
    case MessageKind::Error:
        return u"Error"_s;
    case MessageKind::Information:
        return u"Information"_s;
    case MessageKind::Confirmation:
        return u"Confirm"_s;
    }
    // Reached only by a value outside the enumerators; a new kind needs a case here and in icon.
    return QString();
}

static QMessageBox::Icon icon(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton show(MessageKind kind, const QString &text,
                                 QMessageBox::StandardButtons buttons, QWidget *parent,
                                 const QString &title)
{
    QMessageBox box(icon(kind), title.isEmpty() ? caption(kind) : title, text, buttons, parent);
    // Left to itself Qt guesses the format, and a text that looks like HTML would be rendered as
    // markup instead of shown as typed.
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool confirm(const QString &text, QWidget *parent, bool noByDefault)
{
    QMessageBox box(icon(MessageKind::Confirmation), caption(MessageKind::Confirmation), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(noByDefault ? QMessageBox::No : QMessageBox::Yes);
    // Escape counts as No, the only button with a rejecting role here, so true needs an explicit
    // Yes.
    return box.exec() == QMessageBox::Yes;
}

void plain(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text,
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    // Gives the box its real size before it is shown; the centring below subtracts half of that
    // size.
    box.adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        box.move(screen->availableGeometry().center() - box.rect().center());
    box.exec();
}

} // namespace Messages
