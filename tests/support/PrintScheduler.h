#pragma once

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>

// A print scheduler (CUPS's cupsd) of the test's own: configuration, spool
// and logs in a temporary folder, listening on a free port of 127.0.0.1, and
// this process's print client pointed at it. Its queues are raw queues
// whose device is a printer stand-in: a socket on 127.0.0.1 that writes the
// bytes of each job it receives to a file.
class PrintScheduler
{
public:
    PrintScheduler();
    ~PrintScheduler();

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString server() const;   // "127.0.0.1:<port>"
    // Points this process's print client at another server (restored by
    // passing server()).
    static void pointClientAt(const QString &server);

    // Adds and enables a raw queue; false (with error()) when the print
    // system refused it.
    bool addRawQueue(const QString &queue);
    // Runs one of the print system's client tools against this scheduler
    // (e.g. cupsdisable, cupsreject, lp, lpstat) and returns what it
    // printed, trimmed; exitCode receives its exit code.
    QString runTool(const QString &tool, const QStringList &arguments, int *exitCode = nullptr);
    // The bytes of the last job the queue's printer received.
    QByteArray printed(const QString &queue) const;

private:
    QTemporaryDir m_dir;
    QProcess m_cupsd;
    quint16 m_port = 0;
    QString m_error;
    QHash<QString, std::shared_ptr<QTcpServer>> m_printers;
};
