/*
 * Sends the mails waiting in the outbox from a thread of its own. run() opens a database
 * connection, makes a first pass at once and then enters the event loop, where a timer and the
 * driver's notification each start a further pass. sendDue() is the pass itself: it claims each
 * due row, sends it over one shared mail connection and records the outcome on the row. A database
 * error closes the connection, and the next tick of the timer opens it and subscribes again.
 */
#include "web/Mailer.h"

#include "data/DataModuleBase.h"
#include "data/DatabaseError.h"
#include "data/FDConnection.h"
#include "data/MailOutbox.h"

#include <QSqlDriver>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

Mailer::Mailer(Mail::Settings settings, std::function<void(const QString &)> log)
    : m_settings(std::move(settings))
    , m_log(std::move(log))
{
}

Mailer::~Mailer()
{
    // A QThread must not be destroyed while it runs.
    stop();
}

void Mailer::stop()
{
    // quit() ends the loop only once control is back in it, so a pass under way finishes first and
    // wait() may take that long.
    quit();
    wait();
}

int Mailer::sendDue(FDConnection &connection, const Mail::Settings &settings,
                    const std::function<void(const QString &)> &log)
{
    int sent = 0;
    Mail::Connection server;   // one login for the whole batch
    for (;;) {
        const QList<MailOutbox::Mail> due = MailOutbox::due(connection);
        // Counts the rows won in this batch. If other senders hold all of them the pass ends,
        // since asking again could return the same rows without end.
        int claimed = 0;
        for (const MailOutbox::Mail &mail : due) {
            // The claim comes before the sending, or two senders could both mail the row.
            if (!MailOutbox::claim(connection, mail))
                continue;   // another sender's
            ++claimed;
            const Mail::Result result = Mail::send(settings, mail, &server);
            if (result.ok) {
                MailOutbox::sent(connection, mail);
                ++sent;
            } else {
                MailOutbox::failed(connection, mail, result.answer);
                // The row and the server's answer; never an address, a
                // body or a login.
                if (log)
                    log(u"mail %1 (%2) not sent: %3"_s.arg(mail.id).arg(mail.kind, result.answer));
            }
        }
        // A full batch may have more behind it.
        if (due.size() < 50 || claimed == 0)
            return sent;
    }
}

void Mailer::run()
{
    // Created inside run() because Qt allows a database connection to be used only from the thread
    // that made it.
    auto connection = std::make_unique<FDConnection>();
    TDataModuleBase::configureFromStationFile(*connection);
    bool listening = false;
    bool missingSaid = false;
    // The driver whose signal is already connected; connecting it again after a reopening would
    // run a pass twice for each event.
    QSqlDriver *connected = nullptr;
    auto send = [&] {
        // Called from the event loop, which an exception must not reach.
        try {
            sendDue(*connection, m_settings, m_log);
        } catch (const DatabaseError &e) {
            if (m_log)
                m_log(u"mail: database failure (SQL code %1)"_s.arg(e.sqlCode()));
            connection->close();
            listening = false;
        }
    };
    auto work = [&] {
        try {
            if (!connection->isOpen()) {
                connection->open();
                listening = false;
            }
            // A database without the outbox (db/upgrade-database adds it):
            // nothing to send, said once.
            if (!connection->features().mail()) {
                if (!missingSaid && m_log)
                    m_log(u"mail: the database has no outbox yet (db/upgrade-database adds it)"_s);
                missingSaid = true;
                return;
            }
            if (!listening) {
                // Delivered when a transaction that wrote a mail commits.
                QSqlDriver *driver = connection->database().driver();
                if (driver != connected) {
                    QObject::connect(driver, &QSqlDriver::notification, driver, send);
                    connected = driver;
                }
                // If subscribing fails, listening stays false and the next tick tries again.
                listening = driver->subscribeToNotification(QString::fromLatin1(MailOutbox::eventName));
            }
            sendDue(*connection, m_settings, m_log);
        } catch (const DatabaseError &e) {
            if (m_log)
                m_log(u"mail: database failure (SQL code %1)"_s.arg(e.sqlCode()));
            // Closing a broken connection may throw too; that must not escape into the event loop.
            try {
                connection->close();
            } catch (const std::exception &) {
            }
            listening = false;
        }
    };
    QTimer poll;
    poll.setInterval(pollSeconds * 1000);
    QObject::connect(&poll, &QTimer::timeout, work);
    poll.start();
    // Mail left from before the start goes out now and not after the first 30 seconds.
    work();
    exec();
    poll.stop();
    // Released on the thread that created it.
    connection.reset();
}
