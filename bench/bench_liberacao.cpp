// A host's answer to the gatehouse, from the host's phone to the desk's
// window: the desk's own release window (offscreen) asks host 0 to release
// a visitor; the host presses Liberar (POST /liberacoes/<id>/liberar through
// nginx over HTTPS, as from a phone); the time from the POST leaving the
// phone to the window closing with the answer is measured, 200 times (a
// pause of 100 ms between requests). Meanwhile 50 other hosts keep a
// request of their own pending, so that their pages (the list and the
// visitor's photo, which the browser may not keep) refresh every 5 s, as the
// page asks. Printed: the answer's median and p99, the POST's own, the
// refreshing pages', and the service's processor time and memory over the
// run. Everything through the Firebird server on 127.0.0.1.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_liberacao/bench_liberacao [requests] [other hosts]
//
// Needs the Firebird server (scripts/start-firebird-server;
// FIREBIRD_TEST_PASSWORD) and nginx; runs the build's quelmora-web.
#include "WebBench.h"

#include "data/FDConnection.h"
#include "data/FDQuery.h"
#include "data/HostAccounts.h"
#include "data/ReleaseRequests.h"
#include "desk/invitations/uFormLiberacao.h"
#include "ui/Jpeg.h"
#include "ui/Picture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <mutex>

using namespace Qt::StringLiterals;
using namespace WebBench;

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// A visitor's photo as the desk's camera takes it: 640 x 480, with some
// detail for the JPEG to keep.
QByteArray cameraPhoto()
{
    QImage image(640, 480, QImage::Format_RGB888);
    image.fill(QColor(90, 110, 130));
    QPainter painter(&image);
    for (int i = 0; i < 60; ++i)
        painter.fillRect((i * 97) % 600, (i * 53) % 440, 40, 40, QColor::fromHsv((i * 37) % 360, 160, 200));
    painter.end();
    return Jpeg::encode(image, 90);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int requests = argc > 1 ? std::max(10, atoi(argv[1])) : 200;
    const int others = argc > 2 ? std::max(0, atoi(argv[2])) : 50;
    if (!TestDatabase::startServer())
        qFatal("the Firebird server could not be started");
    TestDatabase db(TestDatabase::Access::Server, true);
    if (!db.isValid())
        qFatal("%s", qPrintable(db.error()));

    // Host 0, asked by the desk, and the others, each with a request of
    // their own waiting for the whole run.
    FDConnection desk;
    db.configure(&desk);
    const QByteArray photo = cameraPhoto();
    std::vector<std::pair<QString, QString>> users;
    for (int i = 0; i <= others; ++i) {
        FDQuery add(&desk, {u"INSERT INTO ANFITRIOES (NOME, ID_LOCALIDADE) VALUES (:NOME, :LOCAL)"_s});
        add.setParam(u"NOME"_s, u"ANFITRIAO %1"_s.arg(i));
        add.setParam(u"LOCAL"_s, 1 + i % 5);
        add.execute();
        const QString password = u"senha-do-host-%1"_s.arg(i);
        const QString temporary = HostAccounts::newTemporaryPassword(desk, i + 1, u"host%1"_s.arg(i));
        HostAccounts::changePassword(desk, i + 1, temporary, password, password);
        users.emplace_back(u"host%1"_s.arg(i), password);
        if (i == 0)
            continue;
        ReleaseRequests::Request waiting;
        waiting.hostId = i + 1;
        waiting.placeId = 1 + i % 5;
        waiting.gatehouse = u"PORTARIA NORTE"_s;
        waiting.name = u"VISITANTE DO ANFITRIAO %1"_s.arg(i);
        waiting.document = QString::number(10000000000LL + i);
        waiting.company = u"EMPRESA %1"_s.arg(i);
        waiting.photo = photo;
        ReleaseRequests::ask(desk, waiting, 24 * 3600);
    }

    Site site;
    if (!site.start(QString::fromUtf8(QUELMORA_WEB_BINARY), db)) {
        std::fprintf(stderr, "%s\n", qPrintable(site.error()));
        return 1;
    }
    std::vector<std::unique_ptr<Browser>> hosts = site.signIn(users);
    if (hosts.size() != users.size()) {
        std::fprintf(stderr, "the hosts could not sign in\n");
        return 1;
    }

    // The other hosts' pages, each asked again 5 s after the last, started
    // apart over the first 5 s, with the photo each shows.
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::mutex mutex;
    std::vector<double> refreshMs;
    std::vector<std::thread> refreshing;
    for (int i = 1; i <= others; ++i)
        refreshing.emplace_back([&, i] {
            Browser &h = *hosts[size_t(i)];
            const QRegularExpression photoPath(u"src=\"(/liberacoes/\\d+/foto)\""_s);
            std::vector<double> own;
            auto next = Clock::now() + std::chrono::milliseconds(5000 * (i - 1) / std::max(1, others));
            while (!stop) {
                std::this_thread::sleep_until(next);
                if (stop)
                    break;
                next += std::chrono::seconds(5);
                const auto t = Clock::now();
                auto page = h.client.Get("/", h.headers);
                const QString path = page ? photoPath.match(QString::fromStdString(page->body)).captured(1) : QString();
                auto picture = path.isEmpty() ? httplib::Result(nullptr, httplib::Error::Unknown)
                                              : h.client.Get(path.toStdString(), h.headers);
                own.push_back(msBetween(t, Clock::now()));
                if (!page || page->status != 200 || !picture || picture->status != 200)
                    ++failures;
            }
            std::lock_guard lock(mutex);
            refreshMs.insert(refreshMs.end(), own.begin(), own.end());
        });

    const qint64 pid = site.service.processId();
    const double cpuBefore = cpuSecondsOf(pid);
    QElapsedTimer wall;
    wall.start();
    std::vector<double> answerMs, postMs;
    Browser &host = *hosts[0];
    const QList<ReleaseRequests::Host> asked{{1, u"ANFITRIAO 0"_s}};
    for (int n = 0; n < requests; ++n) {
        ReleaseRequests::Request request;
        request.placeId = 1;
        request.gatehouse = u"PORTARIA PRINCIPAL"_s;
        request.name = u"VISITANTE %1"_s.arg(n);
        request.document = QString::number(20000000000LL + n);
        request.company = u"EMPRESA DO VISITANTE"_s;
        request.photo = photo;
        TFormLiberacao window(desk, request, asked, Picture::fromJpeg(photo), 120);
        window.show();
        Clock::time_point closed{};
        QObject::connect(&window, &QDialog::finished, [&] { closed = Clock::now(); });
        window.findChild<QPushButton *>(u"btnEnviarPedido"_s)->click();
        const int id = window.pedidoAguardando();
        if (id == 0)
            qFatal("the desk did not ask");
        Clock::time_point posted{}, answered{};
        bool released = false;
        std::thread phone([&] {
            posted = Clock::now();
            auto r = host.client.Post("/liberacoes/" + std::to_string(id) + "/liberar", host.headers,
                                      httplib::Params{{"token", host.token.toStdString()}});
            answered = Clock::now();
            released = r && r->status == 303;
        });
        QEventLoop wait;
        QObject::connect(&window, &QDialog::finished, &wait, &QEventLoop::quit);
        QTimer::singleShot(10000, &wait, &QEventLoop::quit);
        if (window.isVisible())
            wait.exec();
        phone.join();
        if (!released || window.result() != QDialog::Accepted || closed == Clock::time_point{}) {
            ++failures;
            continue;
        }
        answerMs.push_back(msBetween(posted, closed));
        postMs.push_back(msBetween(posted, answered));
        QEventLoop pause;
        QTimer::singleShot(100, &pause, &QEventLoop::quit);
        pause.exec();
    }
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = cpuSecondsOf(pid) - cpuBefore;
    stop = true;
    for (auto &t : refreshing)
        t.join();

    std::printf("%d requests released from the host's phone (through nginx, HTTPS) while %d other hosts' pages "
                "refreshed every 5 s, in %.1f s; %d failed\n",
                int(answerMs.size()), others, seconds, failures.load());
    std::printf("  POST to the desk's window closed: median %.1f ms, p99 %.1f ms, worst %.1f ms\n",
                percentile(answerMs, 0.5), percentile(answerMs, 0.99), percentile(answerMs, 1));
    std::printf("  the POST's own answer (303): median %.1f ms, p99 %.1f ms\n", percentile(postMs, 0.5),
                percentile(postMs, 0.99));
    std::printf("  the other hosts' refresh (the page and the photo): %zu, median %.1f ms, p99 %.1f ms\n",
                refreshMs.size(), percentile(refreshMs, 0.5), percentile(refreshMs, 0.99));
    std::printf("  quelmora-web: %.2f s of processor time in %.1f s (%.1f %% of one core); memory %s now, "
                "peak %s\n",
                cpu, seconds, 100 * cpu / seconds, qPrintable(memoryOf(pid, u"VmRSS"_s)),
                qPrintable(memoryOf(pid, u"VmHWM"_s)));
    return failures == 0 ? 0 : 1;
}
