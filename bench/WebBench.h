// What the benchmarks of the hosts' page share: the build's quelmora-web
// behind nginx with the shipped site (its ports and certificate moved to the
// benchmark's own), on a database through the Firebird server, and hosts
// signed in as a browser is.
#pragma once

#include "../tests/support/TestDatabase.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace WebBench {

using namespace Qt::StringLiterals;

inline int freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(fd, reinterpret_cast<sockaddr *>(&address), size);
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

inline QString readFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

inline void writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(text.toUtf8());
}

inline QString tokenIn(const std::string &page)
{
    return QRegularExpression(u"name=\"token\" value=\"([0-9a-f]+)\""_s).match(QString::fromStdString(page)).captured(1);
}

inline double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// A line of /proc/<pid>/status, such as VmRSS or VmHWM.
inline QString memoryOf(qint64 pid, const QString &field)
{
    const QString status = readFile(u"/proc/%1/status"_s.arg(pid));
    return QRegularExpression(field + u":\\s*(\\d+ kB)"_s).match(status).captured(1);
}

// The processor time a process has used so far (user and system), in
// seconds.
inline double cpuSecondsOf(qint64 pid)
{
    const QString stat = readFile(u"/proc/%1/stat"_s.arg(pid));
    // After the command's name in parentheses: state is field 3, utime 14,
    // stime 15.
    const QStringList fields = stat.mid(stat.lastIndexOf(u')') + 2).split(u' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// One host's browser: a keep-alive connection and the session's cookie.
template <typename Client>
struct Host
{
    Client client;
    httplib::Headers headers;
    QString token;

    template <typename... A>
    explicit Host(A &&...a) : client(std::forward<A>(a)...)
    {
        client.set_keep_alive(true);
        client.set_read_timeout(30, 0);
        // As a browser does: a form's body goes out with its headers, not
        // after the server's delayed acknowledgement of them.
        client.set_tcp_nodelay(true);
    }
    // Straight to the service, saying (as nginx does for the HTTPS site)
    // that the request came over HTTPS: the session's cookie then has the
    // name the service reads when the session is used through nginx.
    bool signIn(const QString &user, const QString &password, const std::string &host)
    {
        headers = {{"Host", host}, {"X-Forwarded-Proto", "https"}};
        auto page = client.Get("/entrar", headers);
        if (!page || page->status != 200)
            return false;
        const std::string cookie = page->get_header_value("Set-Cookie");
        headers.emplace("Cookie", cookie.substr(0, cookie.find(';')));
        auto r = client.Post("/entrar", headers,
                             httplib::Params{{"usuario", user.toStdString()}, {"senha", password.toStdString()},
                                             {"token", tokenIn(page->body).toStdString()}});
        if (!r || r->status != 303)
            return false;
        const std::string set = r->get_header_value("Set-Cookie");
        headers = {{"Host", host}, {"X-Forwarded-Proto", "https"}, {"Cookie", set.substr(0, set.find(';'))}};
        auto list = client.Get("/", headers);
        token = list ? tokenIn(list->body) : QString();
        return list && list->status == 200 && !token.isEmpty();
    }
};

using Browser = Host<httplib::SSLClient>;

// quelmora-web (the build's, copied beside a station file of its own) and
// nginx in front of it.
class Site
{
public:
    // Starts both on the database; extraIni is added to the station file.
    // False (and the reason in error()) when either did not come up.
    bool start(const QString &webBinary, const TestDatabase &db, const QString &extraIni = QString())
    {
        servicePort = freePort();
        httpsPort = freePort();
        const int httpPort = freePort();
        const QString serviceDir = m_work.filePath(u"service"_s);
        QDir().mkpath(serviceDir);
        QFile::copy(webBinary, serviceDir + u"/quelmora-web"_s);
        QFile::setPermissions(serviceDir + u"/quelmora-web"_s, QFile::ReadOwner | QFile::ExeOwner);
        writeFile(serviceDir + u"/Conexao.ini"_s,
                  u"[Quelmora]\r\nServer=127.0.0.1\r\nDatabase=%1\r\nPassword=%2\r\n\r\n[Web]\r\nEndereco=127.0.0.1\r\n"
                  u"Porta=%3\r\n"_s.arg(db.path(), TestDatabase::serverPassword())
                      .arg(servicePort)
                      + extraIni);

        const QString source = TestDatabase::sourceDir() + u"/packaging/web/"_s;
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-keyout"_s,
                                     m_work.filePath(u"key.pem"_s), u"-out"_s, m_work.filePath(u"cert.pem"_s),
                                     u"-days"_s, u"1"_s, u"-subj"_s, u"/CN=127.0.0.1"_s});
        openssl.waitForFinished(60000);
        writeFile(m_work.filePath(u"proxy.conf"_s),
                  readFile(source + u"quelmora-web-proxy.conf"_s)
                      .replace(u"127.0.0.1:8088"_s, u"127.0.0.1:%1"_s.arg(servicePort)));
        QString site = readFile(source + u"quelmora-web.nginx"_s);
        site.replace(u"listen 80;"_s, u"listen 127.0.0.1:%1;"_s.arg(httpPort))
            .replace(u"listen 443 ssl http2;"_s, u"listen 127.0.0.1:%1 ssl http2;"_s.arg(httpsPort))
            .replace(u"/etc/ssl/certs/ssl-cert-snakeoil.pem"_s, m_work.filePath(u"cert.pem"_s))
            .replace(u"/etc/ssl/private/ssl-cert-snakeoil.key"_s, m_work.filePath(u"key.pem"_s))
            .replace(u"/etc/nginx/snippets/quelmora-web-proxy.conf"_s, m_work.filePath(u"proxy.conf"_s))
            .remove(QRegularExpression(u"\\n\\s*listen \\[::\\][^\\n]*"_s));
        writeFile(m_work.filePath(u"site.conf"_s), site);
        m_nginxConf = m_work.filePath(u"nginx.conf"_s);
        writeFile(m_nginxConf, u"pid %1/nginx.pid;\nerror_log %1/nginx.err;\nworker_processes 1;\nevents {}\nhttp {\n"
                               u" include /etc/nginx/mime.types;\n access_log off;\n client_body_temp_path %1/body;\n"
                               u" proxy_temp_path %1/proxy;\n include %1/site.conf;\n}\n"_s.arg(m_work.path()));

        service.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        service.setStandardErrorFile(m_work.filePath(u"web.log"_s));
        service.start(serviceDir + u"/quelmora-web"_s, {});
        if (QProcess::execute(u"nginx"_s, {u"-c"_s, m_nginxConf}) != 0) {
            m_error = u"nginx did not start: "_s + readFile(m_work.filePath(u"nginx.err"_s));
            m_nginxConf.clear();
            return false;
        }
        hostHeader = "127.0.0.1:" + std::to_string(httpsPort);
        for (int i = 0; i < 100; ++i) {
            httplib::SSLClient probe("127.0.0.1", httpsPort);
            probe.enable_server_certificate_verification(false);
            if (probe.Get("/entrar"))
                return true;
            QThread::msleep(100);
        }
        m_error = u"the page did not answer through nginx: "_s + readFile(m_work.filePath(u"web.log"_s));
        return false;
    }

    void stop()
    {
        if (!m_nginxConf.isEmpty())
            QProcess::execute(u"nginx"_s, {u"-c"_s, m_nginxConf, u"-s"_s, u"stop"_s});
        m_nginxConf.clear();
        service.terminate();
        service.waitForFinished(10000);
    }

    ~Site() { stop(); }

    QString error() const { return m_error; }

    // Signs the users in straight to the service, all at once (through nginx
    // the sign-ins of one address are limited to 10 a minute), each with its
    // password; the sessions are then used through nginx, each host on a
    // connection of its own. Empty when any sign-in failed.
    std::vector<std::unique_ptr<Browser>> signIn(const std::vector<std::pair<QString, QString>> &users)
    {
        std::vector<std::unique_ptr<Host<httplib::Client>>> direct;
        for (size_t i = 0; i < users.size(); ++i)
            direct.push_back(std::make_unique<Host<httplib::Client>>("127.0.0.1", servicePort));
        std::atomic<size_t> ok{0};
        std::vector<std::thread> signing;
        for (size_t i = 0; i < users.size(); ++i)
            signing.emplace_back([&, i] {
                if (direct[i]->signIn(users[i].first, users[i].second, hostHeader))
                    ++ok;
            });
        for (auto &s : signing)
            s.join();
        std::vector<std::unique_ptr<Browser>> browsers;
        if (ok != users.size())
            return browsers;
        for (size_t i = 0; i < users.size(); ++i) {
            auto h = std::make_unique<Browser>("127.0.0.1", httpsPort);
            h->client.enable_server_certificate_verification(false);
            h->headers = direct[i]->headers;
            h->headers.erase("X-Forwarded-Proto");   // nginx sets it
            h->token = direct[i]->token;
            browsers.push_back(std::move(h));
        }
        return browsers;
    }

    int servicePort = 0;
    int httpsPort = 0;
    std::string hostHeader;
    QProcess service;

private:
    QTemporaryDir m_work;
    QString m_nginxConf;
    QString m_error;
};

} // namespace WebBench
