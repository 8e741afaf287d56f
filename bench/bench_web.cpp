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
#include "WebBench.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/HostAccounts.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>

#include <sodium.h>

#include <cstdio>
#include <mutex>

using namespace Qt::StringLiterals;
using namespace WebBench;

namespace {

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

    Site site;
    if (!site.start(QString::fromUtf8(QUELMORA_WEB_BINARY), db)) {
        std::fprintf(stderr, "%s\n", qPrintable(site.error()));
        return 1;
    }
    const int servicePort = site.servicePort;
    QProcess &service = site.service;

    std::vector<std::pair<QString, QString>> users;
    for (int i = 0; i < clients; ++i)
        users.emplace_back(u"host%1"_s.arg(i), u"senha-do-host-%1"_s.arg(i));
    QElapsedTimer signing;
    signing.start();
    std::vector<std::unique_ptr<Browser>> hosts = site.signIn(users);
    const double signingSeconds = double(signing.nsecsElapsed()) / 1e9;
    std::printf("%d sign-ins at once straight to the service: %zu signed in, %.2f s, %.1f a second "
                "(Argon2id: %llu passes, %zu MiB each)\n",
                clients, hosts.size(), signingSeconds, double(hosts.size()) / signingSeconds,
                (unsigned long long)crypto_pwhash_OPSLIMIT_INTERACTIVE,
                size_t(crypto_pwhash_MEMLIMIT_INTERACTIVE) >> 20);
    if (hosts.size() != size_t(clients))
        return 1;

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
    return failures == 0 ? 0 : 1;
}
