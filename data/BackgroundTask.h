#pragma once

#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class FDConnection;
class QThread;

// Long database work (a retention run, statistics, a big export) on a
// thread of its own, over a connection of its own made with the settings of
// the program's connection, so that the window that asked goes on painting
// and answering. When the work ends, `done` runs on the thread that started
// it, with the failure's text (empty when none). One piece of work at a time.
class BackgroundTask : public QObject
{
    Q_OBJECT
public:
    using Work = std::function<void(FDConnection &)>;
    using Done = std::function<void(const QString &failure)>;

    explicit BackgroundTask(QObject *parent = nullptr);
    // Waits for work under way to end (its `done` is not called then).
    ~BackgroundTask() override;

    // False, and nothing started, while other work is under way.
    bool start(FDConnection &settingsFrom, Work work, Done done);
    bool isRunning() const { return m_thread != nullptr; }

private:
    QThread *m_thread = nullptr;
};
