/*
 * A filter object owned by the field runs the action on focus-out events, before the field handles
 * them itself.
 */
#include "ui/FieldExit.h"

#include <QFocusEvent>
#include <QWidget>

namespace {

class ExitFilter : public QObject
{
public:
    ExitFilter(QWidget *field, std::function<void()> action)
        : QObject(field)
        , m_action(std::move(action))
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Switching windows or opening a popup, such as a context menu, also sends a
            // focus-out, but the user is still in the field.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                m_action();
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

namespace FieldExit {

void install(QWidget *field, std::function<void()> action)
{
    new ExitFilter(field, std::move(action));
}

} // namespace FieldExit
