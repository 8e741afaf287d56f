// quelmora-web: the hosts' web page, on the address and port of section
// [Web] of the station file beside it (127.0.0.1:8088 by default), behind
// nginx. Stops on SIGTERM or SIGINT.
#include "web/Portal.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {
Portal *running = nullptr;

void stopOnSignal(int)
{
    if (running)
        running->stop();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quelmora-web"));
    const Portal::Settings settings = Portal::readSettings();
    Portal portal;
    errno = 0;
    if (!portal.bind(settings.address, settings.port)) {
        if (errno == EADDRINUSE)
            std::fprintf(stderr, "quelmora-web: Porta %d já em uso.\n", settings.port);
        else
            std::fprintf(stderr, "quelmora-web: cannot listen on %s:%d\n", qPrintable(settings.address), settings.port);
        return 1;
    }
    running = &portal;
    std::signal(SIGTERM, stopOnSignal);
    std::signal(SIGINT, stopOnSignal);
    std::fprintf(stderr, "quelmora-web: listening on %s:%d\n", qPrintable(settings.address), portal.port());
    portal.run();
    running = nullptr;
    return 0;
}
