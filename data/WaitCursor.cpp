/*
 * Reports to one program-wide indicator the start and end of guards created on the application's
 * thread.
 */
#include "data/WaitCursor.h"

#include <QCoreApplication>
#include <QThread>

namespace {
WaitCursor::Indicator &indicator()
{
    // Built on first use, so setIndicator works even during static initialisation.
    static WaitCursor::Indicator instance;
    return instance;
}
} // namespace

void WaitCursor::setIndicator(Indicator i)
{
    indicator() = std::move(i);
}

WaitCursor::WaitCursor()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (indicator() && app && QThread::currentThread() == app->thread()) {
        indicator()(true);
        // Set only after true was reported, so the destructor never sends an unmatched false.
        m_active = true;
    }
}

WaitCursor::~WaitCursor()
{
    if (m_active)
        indicator()(false);
}
