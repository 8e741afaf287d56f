/*
 * Runs Privacy::runRetention on a BackgroundTask and keeps its counts in atomics that the owner
 * can read meanwhile. start() resets them, the callback after each batch updates them and answers
 * whether to go on, and the end handler emits finished() with the last count.
 */
#include "data/RetentionRun.h"

#include "data/Privacy.h"

namespace {
RetentionRun::BatchHook &batchHook()
{
    static RetentionRun::BatchHook instance;
    return instance;
}
} // namespace

RetentionRun::RetentionRun(QObject *parent)
    : QObject(parent)
{
}

RetentionRun::~RetentionRun()
{
    // Without this the wait in m_task's destructor would last for the whole run instead of one
    // batch.
    m_cancelled = true;
}

void RetentionRun::setBatchHook(BatchHook hook)
{
    batchHook() = std::move(hook);
}

bool RetentionRun::start(FDConnection &settingsFrom, const QDate &limit, const QString &station)
{
    if (m_task.isRunning())
        return false;
    m_cancelled = false;
    m_done = 0;
    m_invitationsDeleted = 0;
    m_noticesDeleted = 0;
    m_releaseRequestsDeleted = 0;
    return m_task.start(
        settingsFrom,
        [this, limit, station](FDConnection &connection) {
            int invitations = 0;
            int notices = 0;
            int requests = 0;
            Privacy::runRetention(
                connection, limit, station,
                [this, &invitations, &notices, &requests](int done) {
                    m_done = done;
                    m_invitationsDeleted = invitations;
                    m_noticesDeleted = notices;
                    m_releaseRequestsDeleted = requests;
                    // Queued, so that progress() is emitted on this object's thread and not on the
                    // run's.
                    QMetaObject::invokeMethod(this, [this, done] { emit progress(done); }, Qt::QueuedConnection);
                    if (batchHook())
                        batchHook()(done);
                    return !m_cancelled.load();
                },
                Privacy::retentionBatch, &invitations, &notices, &requests);
            // A run without any batch never reaches the callback, so the counts are taken over
            // here too.
            m_invitationsDeleted = invitations;
            m_noticesDeleted = notices;
            m_releaseRequestsDeleted = requests;
        },
        [this](const QString &failure) { emit finished(m_done.load(), failure); });
}
