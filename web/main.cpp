// quelmora-web: the hosts' web page, on the address and port of section
// [Web] of its settings file (127.0.0.1:8088 by default), behind nginx, and
// the sender of every e-mail (section [Email]). The settings file is the
// one --config names, or the Conexao.ini beside the program. Stops on
// SIGTERM or SIGINT.
#include "data/StationFile.h"
#include "web/Mail.h"
#include "web/Mailer.h"
#include "web/Portal.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {
Portal *running = nullptr;

void stopOnSignal(int)
{
    if (running)
        running->stop();
}

void logLine(const QString &line)
{
    std::fprintf(stderr, "quelmora-web: %s\n", qPrintable(line));
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quelmora-web"));
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args.at(i) == QStringLiteral("--config") && i + 1 < args.size()) {
            const QString path = args.at(++i);
            if (!QFileInfo(path).isReadable()) {
                std::fprintf(stderr, "quelmora-web: cannot read the settings file %s\n", qPrintable(path));
                return 1;
            }
            setStationFilePath(QFileInfo(path).absoluteFilePath());
        } else {
            std::fprintf(stderr, "usage: quelmora-web [--config PATH]\n");
            return 2;
        }
    }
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
    std::unique_ptr<Mailer> mailer;
    const Mail::Settings mail = Mail::Settings::read();
    if (mail.enabled()) {
        mailer = std::make_unique<Mailer>(mail, logLine);
        mailer->start();
    }
    running = &portal;
    std::signal(SIGTERM, stopOnSignal);
    std::signal(SIGINT, stopOnSignal);
    std::fprintf(stderr, "quelmora-web: listening on %s:%d%s\n", qPrintable(settings.address), portal.port(),
                 mail.enabled() ? ", sending e-mail" : "");
    portal.run();
    running = nullptr;
    mailer.reset();
    return 0;
}
