#include "tcp_transport.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace tarvex::link {

namespace {
using Clock = std::chrono::steady_clock;

// Rounded up: a poll counts whole milliseconds, and a wait cut to the millisecond below would
// end before its deadline (a 1 ms wait would not wait at all).
int msLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : int((left + 999) / 1000);
}
}  // namespace

int timeoutTextToMs(const char* text) {
    if (!text) return 1000;
    char* end = nullptr;
    errno = 0;
    const double s = std::strtod(text, &end);
    if (end == text || errno || !(s > 0) || s > 3600) return 1000;
    while (*end == ' ') ++end;
    if (*end) return 1000;
    const int ms = int(s * 1000 + 0.5);
    return ms < 1 ? 1 : ms;
}

TcpTransport::TcpTransport(std::string host, std::string port, int timeoutMs)
    : host_(std::move(host)), port_(std::move(port)), timeoutMs_(timeoutMs > 0 ? timeoutMs : 1000) {}

TcpTransport::~TcpTransport() { close(); }

void TcpTransport::fail(const char* what, int err) {
    error_ = std::string(what) + ": " + net::errorText(err);
}

bool TcpTransport::open() {
    close();
    std::vector<net::Address> list;
    std::string why;
    if (!net::resolve(host_, port_, list, why)) {
        error_ = "address: " + why;
        return false;
    }
    // The connect time-out: the answer time-out, but never less than a second, so that a slow
    // network path still gets a fair chance.
    const int connectMs = timeoutMs_ < 1000 ? 1000 : timeoutMs_;
    const auto deadline = Clock::now() + std::chrono::milliseconds(connectMs);
    for (const net::Address& a : list) {
        if (fd_ != net::kNoSocket) break;
        const net::Socket fd = net::openStream(a);
        if (fd == net::kNoSocket) {
            fail("socket", net::lastError());
            continue;
        }
        int r = net::connectStart(fd, a);
        int err = r < 0 ? net::lastError() : 0;
        if (r == 0) {
            net::PollEntry p{fd, net::kWritable, 0};
            const int ready = net::poll(&p, 1, msLeft(deadline));
            if (ready == 1) {
                err = net::connectResult(fd);
                r = err == 0 ? 1 : -1;
            } else {
                err = ready == 0 ? net::timedOutCode() : net::lastError();
                r = -1;
            }
        }
        if (r != 1) {
            fail("connect", err);
            net::closeSocket(fd);
            continue;
        }
        net::setNoDelay(fd);
        fd_ = fd;
    }
    return fd_ != net::kNoSocket;
}

void TcpTransport::close() {
    net::closeSocket(fd_);
    fd_ = net::kNoSocket;
}

bool TcpTransport::write(const uint8_t* data, size_t size) {
    if (fd_ == net::kNoSocket) return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_ < 1000 ? 1000 : timeoutMs_);
    while (size > 0) {
        const long n = net::send(fd_, data, size);
        const int err = n < 0 ? net::lastError() : 0;
        if (n > 0) {
            data += n;
            size -= size_t(n);
            continue;
        }
        if (n < 0 && net::interrupted(err)) continue;
        if (n < 0 && net::wouldBlock(err)) {
            net::PollEntry p{fd_, net::kWritable, 0};
            if (net::poll(&p, 1, msLeft(deadline)) > 0) continue;
            fail("send", net::timedOutCode());
            return false;
        }
        fail("send", err);
        close();
        return false;
    }
    return true;
}

long TcpTransport::read(uint8_t* data, size_t room, int timeoutMs) {
    if (fd_ == net::kNoSocket) return -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        // Wait first, then take: a read mostly follows the request it waits for, before its
        // answer can be there, and a receive ahead of the wait would find nothing.
        net::PollEntry p{fd_, net::kReadable, 0};
        const int r = net::poll(&p, 1, msLeft(deadline));
        if (r == 0) return 0;
        if (r < 0) {
            if (net::interrupted(net::lastError())) continue;
            fail("poll", net::lastError());
            return -1;
        }
        const long n = net::recv(fd_, data, room);
        const int err = n < 0 ? net::lastError() : 0;
        if (n > 0) return n;
        if (n == 0) {
            error_ = "connection closed by the peer";
            close();
            return -1;
        }
        if (net::interrupted(err) || net::wouldBlock(err)) continue;
        fail("recv", err);
        close();
        return -1;
    }
}

void TcpTransport::discardInput() {
    if (fd_ == net::kNoSocket) return;
    uint8_t sink[512];
    for (;;) {
        // The socket never blocks: this ends at the first empty read.
        const long n = net::recv(fd_, sink, sizeof sink);
        if (n > 0) continue;
        if (n == 0) {
            error_ = "connection closed by the peer";
            close();
        }
        return;
    }
}

}  // namespace tarvex::link
