/*
 * Runs the work on a new thread and hands its outcome back through the event loop of this object's
 * own thread, which must be running for the task to count as ended.
 */
#include "data/BackgroundTask.h"

#include "data/FDConnection.h"

#include <QList>
#include <QThread>

#include <exception>

BackgroundTask::BackgroundTask(QObject *parent)
    : QObject(parent)
{
}

BackgroundTask::~BackgroundTask()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool BackgroundTask::start(FDConnection &settingsFrom, Work work, Done done)
{
    if (m_thread)
        return false;
    const FDConnection::Settings settings = settingsFrom.settings();
    m_thread = QThread::create([this, settings, work = std::move(work), done = std::move(done)] {
        QString failure;
        try {
            FDConnection connection;
            connection.setSettings(settings);
            work(connection);
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, done, failure] {
                // The worker may still be returning after it queued this call. The pointer is
                // cleared before done runs, so done may start the next work.
                m_thread->wait();
                delete m_thread;
                m_thread = nullptr;
                done(failure);
            },
            Qt::QueuedConnection);
    });
    m_thread->start();
    return true;
}
