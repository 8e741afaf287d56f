#pragma once

#include <httplib.h>

#include <chrono>

// The HTTP server of the hosts' page, holding its own limits whoever
// connects, nginx or a program straight on 127.0.0.1: a connection is read
// through a stream that stops at 16 KB of request line and headers (then
// 431) and at the body limit with room for its framing (then 413), within
// one deadline for the whole request, so that a slow client holds a worker
// for seconds, not for as long as it keeps trickling. One request per
// connection.
class LimitedServer : public httplib::Server
{
public:
    struct Limits
    {
        size_t headers = 16 * 1024;
        size_t body = 64 * 1024;
        std::chrono::milliseconds request{10'000};   // from the connection to the last byte read
        std::chrono::milliseconds write{10'000};     // for each write
    };
    explicit LimitedServer(Limits limits);

    // The queue of connections not yet accepted, once the port is bound:
    // the library's own is 5, and a connection beyond it waits a second for
    // the client to try again.
    void setBacklog(int connections);

private:
    bool process_and_close_socket(socket_t sock) override;
    Limits m_limits;
};
