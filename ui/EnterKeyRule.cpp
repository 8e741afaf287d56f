/*
 * An event filter on the whole application sees Enter before the focused control does. When the
 * rule applies, it walks the focus chain to the next usable control, moves the focus there and
 * swallows the key.
 */
#include "ui/EnterKeyRule.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QWidget>

namespace {

bool isMemo(const QWidget *w)
{
    return qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w);
}

bool takesTabFocus(QWidget *window, QWidget *w)
{
    if (w->window() != window || w == window)
        return false;
    if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
        return false;
    if (!w->isVisibleTo(window) || !w->isEnabled())
        return false;
    // Inside a group of exclusive choices only the chosen one is a stop.
    if (auto *radio = qobject_cast<QRadioButton *>(w)) {
        // While no button of the group is checked, each of them is a stop.
        if (QButtonGroup *group = radio->group(); group && group->exclusive()
            && group->checkedButton() && group->checkedButton() != radio)
            return false;
    }
    return true;
}

} // namespace

EnterKeyRule::EnterKeyRule(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    qApp->installEventFilter(this);
}

EnterKeyRule *EnterKeyRule::install(QWidget *window)
{
    return new EnterKeyRule(window);
}

QWidget *EnterKeyRule::nextControl(QWidget *window, QWidget *from)
{
    QWidget *w = from;
    // The focus chain is a ring, so coming back to the start means there is no other stop; the
    // count bounds the walk regardless. With A, B disabled and C, Enter in A goes to C and in C
    // back to A.
    for (int guard = 0; guard < 10000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == from)
            return nullptr;
        if (takesTabFocus(window, w))
            return w;
    }
    return nullptr;
}

bool EnterKeyRule::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_window)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    auto *focus = QApplication::focusWidget();
    // The application filter also sees deliveries to other objects; acting only on the focused
    // widget's own keeps one press to one move.
    if (!focus || watched != focus || focus->window() != m_window || isMemo(focus))
        return false;
    if (QWidget *next = nextControl(m_window, focus))
        next->setFocus(Qt::TabFocusReason);
    // Swallowed even when there is nowhere to go, so the control never acts on it.
    return true;
}
