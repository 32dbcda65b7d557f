#include "tarvex/sim/sim.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvex::sim {

Server::Server(Line& line) : line_(line) {}

Server::~Server() { stop(); }

int Server::startTcp(uint16_t port) {
    if (running()) return port_;
    error_.clear();
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        error_ = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 4) != 0) {
        error_ = "port " + std::to_string(port) + ": " + std::strerror(errno);
        ::close(listenFd_);
        listenFd_ = -1;
        return -1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (::pipe2(wakeFd_, O_CLOEXEC | O_NONBLOCK) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        ::close(listenFd_);
        listenFd_ = -1;
        return -1;
    }
    stopping_ = false;
    thread_ = std::thread([this] { serve(); });
    return port_;
}

void Server::stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    const char b = 1;
    [[maybe_unused]] ssize_t w = ::write(wakeFd_[1], &b, 1);
    thread_.join();
    ::close(listenFd_);
    ::close(wakeFd_[0]);
    ::close(wakeFd_[1]);
    listenFd_ = wakeFd_[0] = wakeFd_[1] = -1;
}

void Server::dropConnection() {
    dropRequested_ = true;
    const char b = 1;
    [[maybe_unused]] ssize_t w = ::write(wakeFd_[1], &b, 1);
}

void Server::serve() {
    int client = -1;
    std::unique_ptr<Endpoint> endpoint;
    // Answers the PC has not taken yet. While any wait, no further request is read: a PC that
    // asks without reading is held back by its own line, and this thread never blocks on it.
    Bytes pending;
    size_t pendingAt = 0;
    auto closeClient = [&] {
        if (client >= 0) ::close(client);
        client = -1;
        endpoint.reset();
        pending.clear();
        pendingAt = 0;
    };
    // Writes what the PC's socket takes now; false when the PC is gone.
    auto flush = [&] {
        while (pendingAt < pending.size()) {
            const ssize_t n = ::send(client, pending.data() + pendingAt, pending.size() - pendingAt,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                pendingAt += size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            return false;
        }
        if (pendingAt == pending.size()) {
            pending.clear();
            pendingAt = 0;
        }
        return true;
    };
    uint8_t buf[4096];
    while (!stopping_) {
        const short clientEvents = pending.empty() ? POLLIN : POLLOUT;
        pollfd fds[3] = {{wakeFd_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}, {client, clientEvents, 0}};
        int timeout = -1;
        if (endpoint) {
            if (auto due = endpoint->nextDue()) {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*due - Clock::now()).count();
                timeout = ms < 0 ? 0 : int(ms) + 1;
            }
        }
        const int r = ::poll(fds, client >= 0 ? 3 : 2, timeout);
        if (r < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            while (::read(wakeFd_[0], buf, sizeof buf) > 0) {
            }
            if (dropRequested_.exchange(false)) closeClient();
        }
        if (fds[1].revents & POLLIN) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) {
                // The last PC may have closed just before this one came: look before refusing.
                if (client >= 0) {
                    uint8_t peek;
                    if (::recv(client, &peek, 1, MSG_PEEK | MSG_DONTWAIT) == 0) closeClient();
                }
                if (client >= 0) {
                    ::close(fd);  // one PC at a time
                } else {
                    const int one = 1;
                    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    client = fd;
                    endpoint = std::make_unique<Endpoint>(line_);
                    fds[2].revents = 0;  // the events polled were another connection's
                }
            }
        }
        if (client >= 0 && pending.empty() && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::recv(client, buf, sizeof buf, MSG_DONTWAIT);
            if (n <= 0) {
                if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) closeClient();
            } else {
                endpoint->received(buf, size_t(n));
            }
        }
        if (endpoint) {
            endpoint->takeOutput(pending);
            if (!flush()) closeClient();
            if (endpoint && endpoint->cut()) closeClient();
        }
    }
    closeClient();
}

}  // namespace tarvex::sim
