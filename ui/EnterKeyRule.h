#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Enter pressed in a window outside a multi-line memo is taken from the
// focused control and moves the focus to the next visible, enabled tab-stop
// control in tab order, wrapping around. The window sees the key before the
// control does.
class EnterKeyRule : public QObject
{
    Q_OBJECT
public:
    // The rule lives as long as the window.
    static EnterKeyRule *install(QWidget *window);

    // The control that Enter in `from` moves the focus to.
    static QWidget *nextControl(QWidget *window, QWidget *from);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit EnterKeyRule(QWidget *window);
    QPointer<QWidget> m_window;
};
