#include "tcp_transport.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvex::link {

namespace {
using Clock = std::chrono::steady_clock;

// Rounded up: poll() counts whole milliseconds, and a wait cut to the millisecond below would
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
    error_ = std::string(what) + ": " + std::strerror(err);
}

bool TcpTransport::open() {
    close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(host_.c_str(), port_.c_str(), &hints, &list);
    if (rc != 0) {
        error_ = std::string("address: ") + gai_strerror(rc);
        return false;
    }
    // The connect time-out: the answer time-out, but never less than a second, so that a slow
    // network path still gets a fair chance.
    const int connectMs = timeoutMs_ < 1000 ? 1000 : timeoutMs_;
    const auto deadline = Clock::now() + std::chrono::milliseconds(connectMs);
    for (addrinfo* a = list; a && fd_ < 0; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            fail("socket", errno);
            continue;
        }
        int r = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (r != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            r = ::poll(&p, 1, msLeft(deadline));
            if (r == 1) {
                int err = 0;
                socklen_t len = sizeof err;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                if (err == 0) r = 0; else { errno = err; r = -1; }
            } else {
                if (r == 0) errno = ETIMEDOUT;
                r = -1;
            }
        }
        if (r != 0) {
            fail("connect", errno);
            ::close(fd);
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        fd_ = fd;
    }
    freeaddrinfo(list);
    return fd_ >= 0;
}

void TcpTransport::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool TcpTransport::write(const uint8_t* data, size_t size) {
    if (fd_ < 0) return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_ < 1000 ? 1000 : timeoutMs_);
    while (size > 0) {
        const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, msLeft(deadline)) > 0) continue;
            fail("send", ETIMEDOUT);
            return false;
        }
        fail("send", errno);
        close();
        return false;
    }
    return true;
}

long TcpTransport::read(uint8_t* data, size_t room, int timeoutMs) {
    if (fd_ < 0) return -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        const ssize_t n = ::recv(fd_, data, room, 0);
        if (n > 0) return long(n);
        if (n == 0) {
            error_ = "connection closed by the peer";
            close();
            return -1;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            fail("recv", errno);
            close();
            return -1;
        }
        pollfd p{fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, msLeft(deadline));
        if (r == 0) return 0;
        if (r < 0 && errno != EINTR) {
            fail("poll", errno);
            return -1;
        }
    }
}

void TcpTransport::discardInput() {
    if (fd_ < 0) return;
    uint8_t sink[512];
    for (;;) {
        const ssize_t n = ::recv(fd_, sink, sizeof sink, MSG_DONTWAIT);
        if (n > 0) continue;
        if (n == 0) {
            error_ = "connection closed by the peer";
            close();
        }
        return;
    }
}

}  // namespace tarvex::link
