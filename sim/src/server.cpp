#include "tarvex/sim/sim.h"

#include "net.h"

#include <cerrno>
#include <cstring>

namespace tarvex::sim {

Server::Server(Line& line) : line_(line) {}

Server::~Server() { stop(); }

int Server::startTcp(uint16_t port) {
    if (running()) return port_;
    error_.clear();
    uint16_t bound = 0;
    listenFd_ = net::listenLoopback(port, bound, error_);
    if (listenFd_ == net::kNoSocket) return -1;
    port_ = bound;
    wake_ = std::make_unique<net::Waker>();
    if (!wake_->open(error_)) {
        net::closeSocket(listenFd_);
        listenFd_ = net::kNoSocket;
        wake_.reset();
        return -1;
    }
    stopping_ = false;
    {
        std::lock_guard lock(dropMutex_);
        serving_ = true;
    }
    thread_ = std::thread([this] { serve(); });
    return port_;
}

void Server::stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    wake_->wake();
    thread_.join();
    net::closeSocket(listenFd_);
    listenFd_ = net::kNoSocket;
    wake_.reset();
}

void Server::dropConnection() {
    if (!running()) return;
    std::unique_lock lock(dropMutex_);
    const uint64_t ticket = ++dropsAsked_;
    dropRequested_ = true;
    wake_->wake();
    dropped_.wait(lock, [&] { return dropsDone_ >= ticket || !serving_; });
}

void Server::serve() {
    net::Socket client = net::kNoSocket;
    std::unique_ptr<Endpoint> endpoint;
    // Answers the PC has not taken yet. While any wait, no further request is read: a PC that
    // asks without reading is held back by its own line, and this thread never blocks on it.
    Bytes pending;
    size_t pendingAt = 0;
    auto closeClient = [&] {
        net::closeSocket(client);
        client = net::kNoSocket;
        endpoint.reset();
        pending.clear();
        pendingAt = 0;
    };
    // Writes what the PC's socket takes now; false when the PC is gone.
    auto flush = [&] {
        while (pendingAt < pending.size()) {
            // The PC's socket never blocks (net::accept).
            const long n = net::send(client, pending.data() + pendingAt, pending.size() - pendingAt);
            const int err = n < 0 ? net::lastError() : 0;
            if (n > 0) {
                pendingAt += size_t(n);
                continue;
            }
            if (n < 0 && net::interrupted(err)) continue;
            if (n < 0 && net::wouldBlock(err)) break;
            return false;
        }
        if (pendingAt == pending.size()) {
            pending.clear();
            pendingAt = 0;
        }
        return true;
    };
    uint8_t buf[4096];
    // Takes what the PC has sent into the line: one read, or (all) every byte there is now.
    // false once the PC has closed (or the line cut it).
    auto readClient = [&](bool all) {
        for (;;) {
            const long n = net::recv(client, buf, sizeof buf);
            if (n > 0) {
                endpoint->received(buf, size_t(n));
                if (endpoint->cut()) return false;
                if (!all) return true;
                continue;
            }
            const int err = n < 0 ? net::lastError() : 0;
            if (n < 0 && net::interrupted(err)) continue;
            return n < 0 && net::wouldBlock(err);
        }
    };
    while (!stopping_) {
        const short clientEvents = pending.empty() ? net::kReadable : net::kWritable;
        net::PollEntry fds[3] = {
            {wake_->handle(), net::kReadable, 0}, {listenFd_, net::kReadable, 0}, {client, clientEvents, 0}};
        int timeout = -1;
        if (endpoint) {
            if (auto due = endpoint->nextDue()) {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*due - Clock::now()).count();
                timeout = ms < 0 ? 0 : int(ms) + 1;
            }
        }
        const int r = net::poll(fds, client != net::kNoSocket ? 3 : 2, timeout);
        if (r < 0 && !net::interrupted(net::lastError())) break;
        if (fds[0].revents & net::kReadable) {
            wake_->drain();
            if (dropRequested_.exchange(false)) {
                closeClient();
                std::lock_guard lock(dropMutex_);
                dropsDone_ = dropsAsked_;
                dropped_.notify_all();
            }
        }
        if (fds[1].revents & net::kReadable) {
            const net::Socket fd = net::accept(listenFd_);
            if (fd != net::kNoSocket) {
                // The last PC may have closed just before this one came: look before refusing.
                // Its last bytes (an acknowledgement it sent as it left) come before its close:
                // they still count, and only behind them is the close seen.
                if (client != net::kNoSocket) {
                    const bool gone = pending.empty() ? !readClient(true) : net::peerClosed(client);
                    if (gone) closeClient();
                }
                if (client != net::kNoSocket) {
                    net::closeSocket(fd);  // one PC at a time
                } else {
                    net::setNoDelay(fd);
                    client = fd;
                    endpoint = std::make_unique<Endpoint>(line_);
                    fds[2].revents = 0;  // the events polled were another connection's
                }
            }
        }
        if (client != net::kNoSocket && pending.empty() && (fds[2].revents & (net::kReadable | net::kFailed)) &&
            !readClient(false) && !endpoint->cut())
            closeClient();
        if (endpoint) {
            endpoint->takeOutput(pending);
            if (!flush()) closeClient();
            if (endpoint && endpoint->cut()) closeClient();
        }
    }
    closeClient();
    std::lock_guard lock(dropMutex_);
    serving_ = false;  // a drop asked for from now on, or as the server stopped, is done as well
    dropped_.notify_all();
}

}  // namespace tarvex::sim
