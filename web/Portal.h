#pragma once

#include "web/Sessions.h"

#include <QString>

#include <functional>
#include <memory>

// The hosts' web page: sign-in, the password, the host's invitations, a new
// invitation with its code and QR code, cancelling and a new code. Every
// route is set in one place (the constructor); every POST passes one check
// of its session, form token and Origin; every value shown goes through
// Html::escape and every SQL value is bound. It speaks plain HTTP on the
// address it is given: nginx in front is the way in from the network, with
// TLS, and forwards the scheme in X-Forwarded-Proto.
class Portal
{
public:
    // [Web] of the station file: Endereco (default 127.0.0.1), Porta (8088).
    struct Settings
    {
        QString address = QStringLiteral("127.0.0.1");
        int port = 8088;
    };
    static Settings readSettings();

    static constexpr int maxBody = 64 * 1024;
    static constexpr int maxHeaders = 16 * 1024;

    // Requests reach the database through a connection of each worker
    // thread, set from the station file beside the program.
    explicit Portal(Sessions::Clock clock = {});
    ~Portal();

    // Binds the address and port (0: any free port); false when it cannot.
    bool bind(const QString &address, int port);
    int port() const;
    // Serves until stop(); blocks.
    void run();
    void stop();

    // Where the log's lines go (one per request: method, path, status; and
    // failures by kind): standard error unless a test says otherwise.
    static void setLog(std::function<void(const QString &line)> log);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
