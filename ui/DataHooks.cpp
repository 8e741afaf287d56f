/*
 * Hands the data layer its two user interface callbacks.
 */
#include "ui/DataHooks.h"

#include "data/DataModuleBase.h"
#include "data/WaitCursor.h"
#include "ui/Messages.h"

#include <QCursor>
#include <QGuiApplication>

namespace DataHooks {

void install()
{
    TDataModuleBase::setFailureReporter(&Messages::plain);
    WaitCursor::setIndicator([](bool busy) {
        // Override cursors form a stack, so each busy call needs its matching idle call.
        if (busy)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::restoreOverrideCursor();
    });
}

} // namespace DataHooks
