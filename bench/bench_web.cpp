// The hosts' web page under load, through nginx on 127.0.0.1 with the
// shipped site (its ports and certificate moved to the benchmark's own):
// 50 signed-in hosts, each on a connection of its own, create an invitation
// (the POST, and the page its answer sends to, which shows the code; the
// POST alone is printed too) and list theirs, again and again, for 60 s. Then sign-ins alone, straight
// to the service (through nginx the sign-in is limited to 10 a minute per
// address, by design), with the Argon2id cost of each. The service's peak
// memory at the end.
//
// The hosts are measured twice: alone, and beside an anonymous flood, a few
// threads asking for GET /entrar straight on the service's port (as an
// attacker from many addresses, or on the machine itself, gets past nginx's
// limit per address), without cookies and as fast as they can, so that
// every request makes a session before sign-in. The growth of the hosts'
// p99 is printed; it should stay within 20 %. Each measurement starts with
// no invitation stored, as the list the hosts ask for grows with theirs.
//
//   build/bench/bench_web/bench_web [seconds] [clients] [flood threads]
//
// Needs the Firebird server on 127.0.0.1 (scripts/start-firebird-server;
// FIREBIRD_TEST_PASSWORD) and nginx; runs the build's quelmora-web.
#include "../tests/support/TestDatabase.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/HostAccounts.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

int freePort()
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

QString readFile(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

void writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(text.toUtf8());
}

QString tokenIn(const std::string &page)
{
    return QRegularExpression(u"name=\"token\" value=\"([0-9a-f]+)\""_s).match(QString::fromStdString(page)).captured(1);
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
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

struct Figures
{
    double seconds = 0;
    int failures = 0;
    long long listenOverflows = 0;
    std::vector<double> createMs, postMs, listMs, allMs;
    double perSecond() const { return double(allMs.size()) / seconds; }
    double p99() const { return percentile(allMs, 0.99); }
};

// The anonymous flood: each thread asks for the sign-in page again and
// again on a connection of its own per request (the service keeps none
// open), sending no cookie, so that each answer is a new session.
struct Flood
{
    std::atomic<bool> stop{false};
    std::atomic<long> sessions{0}, failures{0};
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::vector<double> ms;
    QElapsedTimer wall;

    void start(int count, int port)
    {
        wall.start();
        for (int i = 0; i < count; ++i)
            threads.emplace_back([this, port] {
                httplib::Client client("127.0.0.1", port);
                client.set_keep_alive(false);
                client.set_read_timeout(30, 0);
                std::vector<double> own;
                while (!stop) {
                    QElapsedTimer t;
                    t.start();
                    auto r = client.Get("/entrar");
                    own.push_back(double(t.nsecsElapsed()) / 1e6);
                    if (r && r->status == 200 && r->has_header("Set-Cookie"))
                        ++sessions;
                    else
                        ++failures;
                }
                std::lock_guard lock(mutex);
                ms.insert(ms.end(), own.begin(), own.end());
            });
    }
    double finish()
    {
        stop = true;
        for (auto &t : threads)
            t.join();
        return double(wall.nsecsElapsed()) / 1e9;
    }
};

void print(const Figures &f, int clients)
{
    std::printf("%d hosts through nginx (HTTPS) for %.1f s: %zu requests, %.1f a second, %d failed\n", clients,
                f.seconds, f.allMs.size(), f.perSecond(), f.failures);
    std::printf("  all: median %.1f ms, p99 %.1f ms\n", percentile(f.allMs, 0.5), f.p99());
    std::printf("  create (POST /convites and the page it sends to): median %.1f ms, p99 %.1f ms, %zu\n", percentile(f.createMs, 0.5),
                percentile(f.createMs, 0.99), f.createMs.size());
    std::printf("    of which the POST alone: median %.1f ms, p99 %.1f ms\n", percentile(f.postMs, 0.5),
                percentile(f.postMs, 0.99));
    std::printf("  list (GET /): median %.1f ms, p99 %.1f ms, %zu\n", percentile(f.listMs, 0.5),
                percentile(f.listMs, 0.99), f.listMs.size());
    const auto slow = [](const std::vector<double> &v) { return std::count_if(v.begin(), v.end(), [](double ms) { return ms >= 1000; }); };
    std::printf("  over 1 s: %ld create, %ld list; listen queue overflows on the machine meanwhile: %lld\n",
                long(slow(f.createMs)), long(slow(f.listMs)), f.listenOverflows);
}

// A counter of the machine's TCP statistics (/proc/net/netstat), such as
// ListenOverflows: connections dropped because a listening socket's queue
// was full, which the client sees as a SYN retried a second later.
long long tcpCounter(const QString &name)
{
    const QStringList lines = readFile(u"/proc/net/netstat"_s).split(u'\n');
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        const QStringList names = lines[i].split(u' '), values = lines[i + 1].split(u' ');
        const qsizetype at = names.indexOf(name);
        if (at > 0 && at < values.size())
            return values[at].toLongLong();
    }
    return -1;
}

QString memoryOf(qint64 pid, const QString &field)
{
    const QString status = readFile(u"/proc/%1/status"_s.arg(pid));
    return QRegularExpression(field + u":\\s*(\\d+ kB)"_s).match(status).captured(1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int seconds = argc > 1 ? std::max(5, atoi(argv[1])) : 60;
    const int clients = argc > 2 ? std::max(1, atoi(argv[2])) : 50;
    const int floodThreads = argc > 3 ? std::max(1, atoi(argv[3])) : 4;
    if (!TestDatabase::startServer())
        qFatal("the Firebird server could not be started");
    TestDatabase db(TestDatabase::Access::Server, true);
    if (!db.isValid())
        qFatal("%s", qPrintable(db.error()));

    // The hosts, each with a password of its own chosen already.
    {
        FDConnection connection;
        db.configure(&connection);
        for (int i = 0; i < clients; ++i) {
            FDQuery add(&connection, {u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES (:NOME, :LOCAL)"_s});
            add.setParam(u"NOME"_s, u"ANFITRIAO %1"_s.arg(i));
            add.setParam(u"LOCAL"_s, 1 + i % 5);
            add.execute();
            const QString temporary = HostAccounts::newTemporaryPassword(connection, i + 1, u"host%1"_s.arg(i));
            HostAccounts::changePassword(connection, i + 1, temporary, u"senha-do-host-%1"_s.arg(i),
                                         u"senha-do-host-%1"_s.arg(i));
        }
    }

    QTemporaryDir work;
    const int servicePort = freePort(), httpsPort = freePort(), httpPort = freePort();
    const QString serviceDir = work.filePath(u"service"_s);
    QDir().mkpath(serviceDir);
    QFile::copy(QString::fromUtf8(QUELMORA_WEB_BINARY), serviceDir + u"/quelmora-web"_s);
    QFile::setPermissions(serviceDir + u"/quelmora-web"_s, QFile::ReadOwner | QFile::ExeOwner);
    writeFile(serviceDir + u"/Conexao.ini"_s,
              u"[Quelmora]\r\nServer=127.0.0.1\r\nDatabase=%1\r\nPassword=%2\r\n\r\n[Web]\r\nEndereco=127.0.0.1\r\n"
              u"Porta=%3\r\n"_s.arg(db.path(), TestDatabase::serverPassword())
                  .arg(servicePort));

    // nginx with the shipped site.
    const QString source = TestDatabase::sourceDir() + u"/packaging/web/"_s;
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-keyout"_s,
                                     work.filePath(u"key.pem"_s), u"-out"_s, work.filePath(u"cert.pem"_s), u"-days"_s,
                                     u"1"_s, u"-subj"_s, u"/CN=127.0.0.1"_s});
    openssl.waitForFinished(60000);
    writeFile(work.filePath(u"proxy.conf"_s), readFile(source + u"quelmora-web-proxy.conf"_s)
                                                  .replace(u"127.0.0.1:8088"_s, u"127.0.0.1:%1"_s.arg(servicePort)));
    QString site = readFile(source + u"quelmora-web.nginx"_s);
    site.replace(u"listen 80;"_s, u"listen 127.0.0.1:%1;"_s.arg(httpPort))
        .replace(u"listen 443 ssl http2;"_s, u"listen 127.0.0.1:%1 ssl http2;"_s.arg(httpsPort))
        .replace(u"/etc/ssl/certs/ssl-cert-snakeoil.pem"_s, work.filePath(u"cert.pem"_s))
        .replace(u"/etc/ssl/private/ssl-cert-snakeoil.key"_s, work.filePath(u"key.pem"_s))
        .replace(u"/etc/nginx/snippets/quelmora-web-proxy.conf"_s, work.filePath(u"proxy.conf"_s))
        .remove(QRegularExpression(u"\\n\\s*listen \\[::\\][^\\n]*"_s));
    writeFile(work.filePath(u"site.conf"_s), site);
    const QString nginxConf = work.filePath(u"nginx.conf"_s);
    writeFile(nginxConf, u"pid %1/nginx.pid;\nerror_log %1/nginx.err;\nworker_processes 1;\nevents {}\nhttp {\n"
                         u" include /etc/nginx/mime.types;\n access_log off;\n client_body_temp_path %1/body;\n"
                         u" proxy_temp_path %1/proxy;\n include %1/site.conf;\n}\n"_s.arg(work.path()));

    QProcess service;
    service.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    service.setStandardErrorFile(work.filePath(u"web.log"_s));
    service.start(serviceDir + u"/quelmora-web"_s, {});
    if (QProcess::execute(u"nginx"_s, {u"-c"_s, nginxConf}) != 0)
        qFatal("nginx did not start: %s", qPrintable(readFile(work.filePath(u"nginx.err"_s))));
    auto stopAll = [&] {
        QProcess::execute(u"nginx"_s, {u"-c"_s, nginxConf, u"-s"_s, u"stop"_s});
        service.terminate();
        service.waitForFinished(10000);
    };
    const std::string host = "127.0.0.1:" + std::to_string(httpsPort);
    for (int i = 0; i < 100; ++i) {
        httplib::SSLClient probe("127.0.0.1", httpsPort);
        probe.enable_server_certificate_verification(false);
        if (probe.Get("/entrar"))
            break;
        QThread::msleep(100);
    }

    // Signed in straight to the service, all at once (through nginx the
    // sign-ins of one address are limited to 10 a minute); the sessions are
    // then used through nginx, each host on a connection of its own.
    std::vector<std::unique_ptr<Host<httplib::SSLClient>>> hosts;
    {
        std::vector<std::unique_ptr<Host<httplib::Client>>> direct;
        for (int i = 0; i < clients; ++i)
            direct.push_back(std::make_unique<Host<httplib::Client>>("127.0.0.1", servicePort));
        std::atomic<int> ok{0};
        QElapsedTimer t;
        t.start();
        std::vector<std::thread> signing;
        for (int i = 0; i < clients; ++i)
            signing.emplace_back([&, i] {
                if (direct[size_t(i)]->signIn(u"host%1"_s.arg(i), u"senha-do-host-%1"_s.arg(i), host))
                    ++ok;
            });
        for (auto &s : signing)
            s.join();
        const double s = double(t.nsecsElapsed()) / 1e9;
        std::printf("%d sign-ins at once straight to the service: %d signed in, %.2f s, %.1f a second "
                    "(Argon2id: %llu passes, %zu MiB each)\n",
                    clients, ok.load(), s, ok.load() / s, (unsigned long long)crypto_pwhash_OPSLIMIT_INTERACTIVE,
                    size_t(crypto_pwhash_MEMLIMIT_INTERACTIVE) >> 20);
        if (ok != clients) {
            stopAll();
            return 1;
        }
        for (int i = 0; i < clients; ++i) {
            auto h = std::make_unique<Host<httplib::SSLClient>>("127.0.0.1", httpsPort);
            h->client.enable_server_certificate_verification(false);
            h->headers = direct[size_t(i)]->headers;
            h->headers.erase("X-Forwarded-Proto");   // nginx sets it
            h->token = direct[size_t(i)]->token;
            hosts.push_back(std::move(h));
        }
    }

    // The hosts at work for the given time, from no invitation stored.
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    auto measure = [&] {
        {
            FDConnection connection;
            db.configure(&connection);
            FDQuery(&connection, {u"DELETE FROM CONVITES"_s}).execute();
            // A reading of the table after the deletion collects its old
            // rows now rather than during the measurement.
            TestDatabase::rows(&connection, {u"SELECT COUNT(*) FROM CONVITES"_s});
        }
        Figures f;
        const long long overflows = tcpCounter(u"ListenOverflows"_s);
        std::mutex mutex;
        std::atomic<int> failures{0};
        std::atomic<bool> stop{false};
        QElapsedTimer wall;
        wall.start();
        std::vector<std::thread> load;
        for (int i = 0; i < clients; ++i)
            load.emplace_back([&, i] {
                auto &h = *hosts[size_t(i)];
                std::vector<double> created, posted, listed;
                for (int n = 0; !stop; ++n) {
                    QElapsedTimer t;
                    t.start();
                    // A new form each time (its one-time value), then the
                    // page the answer sends to, which shows the code.
                    static std::atomic<quint64> forms{0};
                    const std::string once =
                        QByteArray::number(++forms, 16).rightJustified(32, '0').toStdString();
                    QElapsedTimer post;
                    post.start();
                    auto r = h.client.Post("/convites", h.headers,
                                           httplib::Params{{"nome", "CONVIDADO " + std::to_string(i) + ' ' + std::to_string(n)},
                                                           {"data_inicio", today}, {"data_fim", today},
                                                           {"token", h.token.toStdString()}, {"envio", once}});
                    posted.push_back(double(post.nsecsElapsed()) / 1e6);
                    auto shown = r && r->status == 303 ? h.client.Get(r->get_header_value("Location"), h.headers)
                                                       : httplib::Result(nullptr, httplib::Error::Unknown);
                    created.push_back(double(t.nsecsElapsed()) / 1e6);
                    if (!shown || shown->status != 200)
                        ++failures;
                    t.restart();
                    auto l = h.client.Get("/", h.headers);
                    listed.push_back(double(t.nsecsElapsed()) / 1e6);
                    if (!l || l->status != 200)
                        ++failures;
                }
                std::lock_guard lock(mutex);
                f.createMs.insert(f.createMs.end(), created.begin(), created.end());
                f.postMs.insert(f.postMs.end(), posted.begin(), posted.end());
                f.listMs.insert(f.listMs.end(), listed.begin(), listed.end());
            });
        QThread::sleep(seconds);
        stop = true;
        for (auto &t : load)
            t.join();
        f.seconds = double(wall.nsecsElapsed()) / 1e9;
        f.failures = failures;
        f.listenOverflows = tcpCounter(u"ListenOverflows"_s) - overflows;
        f.allMs = f.createMs;
        f.allMs.insert(f.allMs.end(), f.listMs.begin(), f.listMs.end());
        return f;
    };

    const Figures alone = measure();
    std::printf("alone:\n");
    print(alone, clients);

    Flood flood;
    flood.start(floodThreads, servicePort);
    const Figures flooded = measure();
    const double floodSeconds = flood.finish();
    std::printf("beside an anonymous flood (%d threads, GET /entrar straight to the service, no cookie):\n",
                floodThreads);
    print(flooded, clients);
    std::printf("  flood: %ld sessions before sign-in asked for in %.1f s, %.0f a second, %ld failed; "
                "median %.1f ms, p99 %.1f ms\n",
                flood.sessions.load(), floodSeconds, double(flood.sessions.load()) / floodSeconds,
                flood.failures.load(), percentile(flood.ms, 0.5), percentile(flood.ms, 0.99));
    std::printf("  quelmora-web memory after the flood: %s\n", qPrintable(memoryOf(service.processId(), u"VmRSS"_s)));
    const double growth = alone.p99() > 0 ? (flooded.p99() / alone.p99() - 1) * 100 : 0;
    std::printf("hosts alone / beside the flood: %.1f / %.1f requests a second, median %.1f / %.1f ms, "
                "p99 %.1f / %.1f ms\n",
                alone.perSecond(), flooded.perSecond(), percentile(alone.allMs, 0.5), percentile(flooded.allMs, 0.5),
                alone.p99(), flooded.p99());
    std::printf("  p99 growth under the flood: %+.1f %% (at most +20 %%: %s)\n", growth,
                growth <= 20 ? "met" : "NOT met");
    std::printf("  quelmora-web peak memory: %s\n", qPrintable(memoryOf(service.processId(), u"VmHWM"_s)));
    const int failures = alone.failures + flooded.failures;
    stopAll();
    return failures == 0 ? 0 : 1;
}
