/*
 * Runs each HTTP request through a stream that counts its bytes and its time.
 * process_and_close_socket() builds a LimitedStream on the socket, lets httplib process one
 * request over it, sends a limit's own answer if one is due, and closes the socket. Inside the
 * stream, fill() waits for data until the deadline and receives it into a buffer, and read() hands
 * it out while watching for the end of the headers. The limit that was met is kept in m_exceeded,
 * which decides whether write() passes the library's answer on and what answer() sends.
 */
#include "web/LimitedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// A socket read through a buffer, within the request's budget of bytes and
// time. Past the budget a read fails, and says which limit it met.
class LimitedStream : public httplib::Stream
{
public:
    enum class Exceeded { None, Headers, Body, Time };

    // The deadline is fixed here once, so bytes that arrive slowly do not extend it.
    LimitedStream(socket_t sock, const LimitedServer::Limits &limits)
        : m_sock(sock)
        , m_limits(limits)
        , m_deadline(Clock::now() + limits.request)
    {
    }

    Exceeded exceeded() const { return m_exceeded; }

    // Bytes already in the buffer must count as readable: poll() sees only the socket and could
    // wait for data that has arrived before.
    bool is_readable() const override { return m_begin < m_end || wait(POLLIN, remaining()); }
    bool is_writable() const override { return wait(POLLOUT, m_limits.write); }

    ssize_t read(char *ptr, size_t size) override
    {
        // Refilled only when empty, since fill() starts again at the front of the buffer and would
        // overwrite unread bytes.
        if (m_begin == m_end && !fill())
            return -1;
        size_t n = std::min(size, m_end - m_begin);
        if (!m_headersDone) {
            // Delivered up to the blank line that ends the headers, and no
            // further than their limit.
            for (size_t i = 0; i < n; ++i) {
                // Holds the last four bytes read. Being a member, it finds a blank line even when
                // its line breaks are split between two reads.
                m_tail = (m_tail << 8) | static_cast<unsigned char>(m_buffer[m_begin + i]);
                // The blank line counts too: with a limit of 16384 the 16384th byte passes and the
                // next one fails.
                if (++m_headerBytes > m_limits.headers) {
                    m_exceeded = Exceeded::Headers;
                    return -1;
                }
                if ((m_tail & 0xFFFFFFFFu) == 0x0D0A0D0Au || (m_tail & 0xFFFFu) == 0x0A0Au) {
                    m_headersDone = true;
                    // What follows the blank line stays buffered, and the next read delivers it as
                    // body without counting it as headers.
                    n = i + 1;
                    break;
                }
            }
        }
        std::memcpy(ptr, m_buffer + m_begin, n);
        m_begin += n;
        return ssize_t(n);
    }

    // Claims success for a dropped answer, so that the library carries on as if it were written. A
    // body past its limit is not dropped: there the library's answer goes out.
    ssize_t write(const char *ptr, size_t size) override
    {
        // The library's own answer to a read that failed is a 400; the one
        // that says which limit was met is written instead (answer()).
        if (m_exceeded == Exceeded::Headers || m_exceeded == Exceeded::Time)
            return ssize_t(size);
        return send(ptr, size);
    }

    void answer()
    {
        const char *status = m_exceeded == Exceeded::Headers ? "431 Request Header Fields Too Large"
                             : m_exceeded == Exceeded::Time  ? "408 Request Timeout"
                                                             : nullptr;
        // Neither None nor Body has a status here, so nothing more is written after the library's
        // own answer.
        if (!status)
            return;
        const std::string text = std::string("HTTP/1.1 ") + status + "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
        send(text.data(), text.size());
    }

private:
    ssize_t send(const char *ptr, size_t size)
    {
        if (!wait(POLLOUT, m_limits.write))
            return -1;
        // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE,
        // which ends the process by default.
        return ::send(m_sock, ptr, size, MSG_NOSIGNAL);
    }

public:
    void get_remote_ip_and_port(std::string &ip, int &port) const override { address(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string &ip, int &port) const override { address(::getsockname, ip, port); }
    socket_t socket() const override { return m_sock; }

private:
    std::chrono::milliseconds remaining() const
    {
        // Held at zero because poll() takes a negative timeout as no timeout at all and would
        // block past the deadline.
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()));
    }

    bool wait(short events, std::chrono::milliseconds within) const
    {
        pollfd p{m_sock, events, 0};
        int ready;
        do
            ready = ::poll(&p, 1, int(within.count()));
        while (ready < 0 && errno == EINTR);
        // A hang-up or an error counts as ready, so that the recv() or send() that follows reports
        // it.
        return ready > 0 && (p.revents & (events | POLLHUP | POLLERR));
    }

    bool fill()
    {
        // The body's room: its limit and the framing of chunks around it.
        const size_t budget = m_limits.headers + m_limits.body + 4096;
        if (m_received >= budget) {
            m_exceeded = m_headersDone ? Exceeded::Body : Exceeded::Headers;
            return false;
        }
        if (!wait(POLLIN, remaining())) {
            m_exceeded = Exceeded::Time;
            return false;
        }
        // Asks for no more than the budget has left, so m_received cannot pass it.
        const ssize_t n = ::recv(m_sock, m_buffer, std::min(sizeof m_buffer, budget - m_received), 0);
        // Closed by the client (0) or failed (-1): no limit was met, so m_exceeded stays as it is.
        if (n <= 0)
            return false;
        m_begin = 0;
        m_end = size_t(n);
        m_received += size_t(n);
        return true;
    }

    template<typename Lookup>
    void address(Lookup lookup, std::string &ip, int &port) const
    {
        // Large enough for an IPv4 or an IPv6 address; ss_family tells which one was filled in.
        sockaddr_storage storage{};
        socklen_t length = sizeof storage;
        ip.clear();
        port = 0;
        if (lookup(m_sock, reinterpret_cast<sockaddr *>(&storage), &length) != 0)
            return;
        char text[INET6_ADDRSTRLEN] = {};
        if (storage.ss_family == AF_INET) {
            const auto *a = reinterpret_cast<const sockaddr_in *>(&storage);
            inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
            port = ntohs(a->sin_port);
        } else if (storage.ss_family == AF_INET6) {
            const auto *a = reinterpret_cast<const sockaddr_in6 *>(&storage);
            inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
            port = ntohs(a->sin6_port);
        }
        ip = text;
    }

    socket_t m_sock;
    LimitedServer::Limits m_limits;
    Clock::time_point m_deadline;
    char m_buffer[4096];
    size_t m_begin = 0, m_end = 0;
    size_t m_received = 0;
    size_t m_headerBytes = 0;
    std::uint32_t m_tail = 0;
    bool m_headersDone = false;
    Exceeded m_exceeded = Exceeded::None;
};

} // namespace

LimitedServer::LimitedServer(Limits limits)
    : m_limits(limits)
{
}

void LimitedServer::setBacklog(int connections)
{
    // listen() again on a listening socket changes its queue's length.
    ::listen(svr_sock_, connections);
}

bool LimitedServer::process_and_close_socket(socket_t sock)
{
    LimitedStream stream(sock, m_limits);
    bool closed = false;
    const bool answered = process_request(stream, true, closed, nullptr);
    // A request cut short by the headers' limit or the deadline is told so.
    stream.answer();
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return answered;
}
