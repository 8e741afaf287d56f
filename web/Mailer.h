#pragma once

#include "web/Mail.h"

#include <QThread>

#include <atomic>
#include <functional>

class FDConnection;

// Sends the outbox on a thread of its own with its own connection: woken by
// the event the outbox's trigger posts when a transaction that wrote a mail
// commits, and every 30 seconds (the retries, and any event missed while
// the connection was down).
class Mailer : public QThread
{
    Q_OBJECT
public:
    static constexpr int pollSeconds = 30;

    explicit Mailer(Mail::Settings settings, std::function<void(const QString &)> log);
    ~Mailer() override;
    void stop();

    // Sends every mail due now, each claimed first; how many the server
    // took. A failure is kept on its row for a later try.
    static int sendDue(FDConnection &connection, const Mail::Settings &settings,
                       const std::function<void(const QString &)> &log = {});

protected:
    void run() override;

private:
    Mail::Settings m_settings;
    std::function<void(const QString &)> m_log;
};
