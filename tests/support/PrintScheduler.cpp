/*
 * Runs a private cupsd and gives it raw queues whose output lands in files a test can read. The
 * constructor writes the configuration, starts the process, waits until its port answers and only
 * then points the print client at it; a failure on the way sets m_error and stops. addRawQueue()
 * opens a listening socket and registers it through lpadmin. Jobs arrive there through Qt's event
 * loop, so a test must let events run before it looks at printed().
 */
#include "PrintScheduler.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

#include <cups/cups.h>

using namespace Qt::StringLiterals;

namespace {

bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(contents) == contents.size();
}

// Port 0 lets the system pick an unused port. The probe closes on return, leaving the number for
// cupsd to bind; 0 means that none was found.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace

PrintScheduler::PrintScheduler()
{
    const QString root = m_dir.path();
    // A scheduler started by root runs the queues' devices as user lp,
    // which must reach the spool below this folder.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    // mkpath() makes parents as well, so "spool/tmp" yields both the RequestRoot and the TempDir
    // named below.
    for (const QString &sub : {u"spool/tmp"_s, u"cache"_s, u"state"_s, u"log"_s})
        QDir(root).mkpath(sub);
    m_port = freePort();
    const QByteArray r = QFile::encodeName(root);
    // Everyone on 127.0.0.1 may do everything: the scheduler is the test's.
    const bool written =
        writeFile(root + u"/cupsd.conf"_s,
                  "Listen 127.0.0.1:" + QByteArray::number(m_port) + "\n"
                  "LogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
        && writeFile(root + u"/cups-files.conf"_s,
                     "ServerRoot " + r + "\nStateDir " + r + "/state\nCacheDir " + r + "/cache\n"
                     "RequestRoot " + r + "/spool\nTempDir " + r + "/spool/tmp\n"
                     "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                     "AccessLog " + r + "/log/access_log\nErrorLog " + r + "/log/error_log\n"
                     "PageLog " + r + "/log/page_log\n");
    if (!m_dir.isValid() || !m_port || !written) {
        m_error = u"no folder or port for the print scheduler"_s;
        return;
    }

    m_cupsd.setProcessChannelMode(QProcess::ForwardedChannels);
    // With -f cupsd stays in the foreground, so m_cupsd is the scheduler itself and its state and
    // termination can be followed.
    m_cupsd.start(u"/usr/sbin/cupsd"_s,
                  {u"-f"_s, u"-c"_s, root + u"/cupsd.conf"_s, u"-s"_s, root + u"/cups-files.conf"_s});
    if (!m_cupsd.waitForStarted(10000)) {
        m_error = u"cupsd did not start: "_s + m_cupsd.errorString();
        return;
    }
    // A started process may not be listening yet, so the port is tried again and again for about
    // 20 s, giving up sooner if cupsd has ended.
    for (QDeadlineTimer deadline(20000);; QThread::msleep(50)) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(1000))
            break;
        if (deadline.hasExpired() || m_cupsd.state() != QProcess::Running) {
            m_error = u"cupsd does not answer on port %1; see %2/log/error_log"_s.arg(m_port).arg(root);
            return;
        }
    }
    pointClientAt(server());
}

void PrintScheduler::pointClientAt(const QString &server)
{
    cupsSetServer(server.toUtf8().constData());
}

PrintScheduler::~PrintScheduler()
{
    // Null brings back the client's default server, so that later calls do not go to a scheduler
    // that is gone.
    cupsSetServer(nullptr);
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        // cupsd gets 10 s to end by itself before it is killed. m_dir is declared before m_cupsd
        // and so destroyed after it, which keeps the folder in place until the process object is
        // gone.
        if (!m_cupsd.waitForFinished(10000))
            m_cupsd.kill();
        m_cupsd.waitForFinished(5000);
    }
}

QString PrintScheduler::server() const
{
    return u"127.0.0.1:%1"_s.arg(m_port);
}

bool PrintScheduler::addRawQueue(const QString &queue)
{
    // The printer stand-in: each connection is one job, written to its file
    // as it arrives.
    auto printer = std::make_shared<QTcpServer>();
    // Listening comes before lpadmin, because the queue's device address needs the port chosen
    // here.
    if (!printer->listen(QHostAddress::LocalHost, 0)) {
        m_error = printer->errorString();
        return false;
    }
    const QString output = m_dir.filePath(queue + u".prn"_s);
    QTcpServer *listener = printer.get();
    QObject::connect(listener, &QTcpServer::newConnection, listener, [listener, output] {
        while (QTcpSocket *job = listener->nextPendingConnection()) {
            // The file is a child of the socket, so deleting the socket on disconnection closes it
            // too. Truncating makes each new job replace the one before.
            auto *file = new QFile(output, job);
            file->open(QIODevice::WriteOnly | QIODevice::Truncate);
            QObject::connect(job, &QTcpSocket::readyRead, job, [job, file] {
                file->write(job->readAll());
                // printed() opens the file separately and would miss bytes still held in this
                // object's buffer.
                file->flush();
            });
            QObject::connect(job, &QTcpSocket::disconnected, job, &QObject::deleteLater);
        }
    });
    // Keeps the listener alive after this function; the lambda above holds a plain pointer and
    // would not.
    m_printers.insert(queue, printer);

    // No model: a raw queue, which passes what it is sent on untouched.
    int code = -1;
    const QString errors = runTool(u"lpadmin"_s,
                                   {u"-p"_s, queue, u"-E"_s, u"-v"_s,
                                    u"socket://127.0.0.1:%1"_s.arg(printer->serverPort())},
                                   &code);
    if (code != 0) {
        m_error = u"lpadmin: "_s + errors;
        return false;
    }
    return true;
}

QString PrintScheduler::runTool(const QString &tool, const QStringList &arguments, int *exitCode)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The server is named on the command line because cupsSetServer() acts within this process and
    // not on the tools it starts.
    p.start(tool, QStringList{u"-h"_s, server()} + arguments);
    p.closeWriteChannel();   // lp with nothing to print reads an empty job
    const bool done = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit;
    // -1 stands for a tool that did not start, crashed or ran longer than 30 s.
    if (exitCode)
        *exitCode = done ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll()).trimmed();
}

QByteArray PrintScheduler::printed(const QString &queue) const
{
    QFile f(m_dir.filePath(queue + u".prn"_s));
    // Before the first job there is no file, and the result is empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
