#pragma once

#include "data/BackgroundTask.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class FDConnection;

// A retention run in the background (Privacy::runRetention on a connection
// of its own): progress after each batch, and the end with the number
// anonymised and the failure's text (empty when none). A cancel stops the
// run after the batch under way; what was done stays done.
class RetentionRun : public QObject
{
    Q_OBJECT
public:
    explicit RetentionRun(QObject *parent = nullptr);
    // Cancels and waits for the batch under way.
    ~RetentionRun() override;

    bool start(FDConnection &settingsFrom, const QDate &limit, const QString &station);
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    bool isRunning() const { return m_task.isRunning(); }
    // The invitations long past that the last run deleted (with its first
    // transaction, before any visitor).
    int invitationsDeleted() const { return m_invitationsDeleted.load(); }
    // The old e-mails it deleted in that transaction.
    int noticesDeleted() const { return m_noticesDeleted.load(); }
    // And the old release requests.
    int releaseRequestsDeleted() const { return m_releaseRequestsDeleted.load(); }

    // Called on the run's own thread after each batch, before the run asks
    // whether to go on: lets a test hold the run at a known moment.
    using BatchHook = std::function<void(int done)>;
    static void setBatchHook(BatchHook hook);

signals:
    void progress(int done);
    void finished(int done, const QString &failure);

private:
    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_done{0};
    std::atomic<int> m_invitationsDeleted{0};
    std::atomic<int> m_noticesDeleted{0};
    std::atomic<int> m_releaseRequestsDeleted{0};
    BackgroundTask m_task;   // last: it waits for the run before the rest goes
};
