// Sockets on POSIX systems: BSD sockets, a pipe to wake a poll.
#include "net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvex::net {

namespace {
int fdOf(Socket s) { return static_cast<int>(s); }
}  // namespace

// POSIX sockets need no library start-up, so this cannot fail.
bool startup() { return true; }
// Read this straight after the failed call, since a later call may overwrite errno.
int lastError() { return errno; }
std::string errorText(int err) { return std::strerror(err); }
bool interrupted(int err) { return err == EINTR; }
// POSIX allows the two codes to differ, so both are tested.
bool wouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK; }
int timedOutCode() { return ETIMEDOUT; }

// Collects the addresses of both IP families in the order getaddrinfo gives them. out is emptied
// first, so it holds no old entries after a failure.
bool resolve(const std::string& host, const std::string& port, std::vector<Address>& out,
             std::string& error) {
    out.clear();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
    if (rc != 0) {
        // getaddrinfo returns its own codes, which strerror does not know.
        error = ::gai_strerror(rc);
        return false;
    }
    for (addrinfo* a = list; a; a = a->ai_next) {
        const auto* p = reinterpret_cast<const unsigned char*>(a->ai_addr);
        // The address bytes are copied because the list is freed below.
        out.push_back({a->ai_family, a->ai_socktype, a->ai_protocol, {p, p + a->ai_addrlen}});
    }
    ::freeaddrinfo(list);
    return true;
}

Socket openStream(const Address& a) {
    // Non-blocking from the start, so connectStart returns without waiting for the peer;
    // close-on-exec keeps the descriptor out of programs this process starts.
    const int fd = ::socket(a.family, a.type | SOCK_CLOEXEC | SOCK_NONBLOCK, a.protocol);
    return fd < 0 ? kNoSocket : Socket(fd);
}

// 1 means connected, 0 under way and -1 failed with errno set. After 0, wait until the socket is
// writable, then ask connectResult how it ended.
int connectStart(Socket s, const Address& a) {
    const int r = ::connect(fdOf(s), reinterpret_cast<const sockaddr*>(a.bytes.data()),
                            socklen_t(a.bytes.size()));
    if (r == 0) return 1;
    return errno == EINPROGRESS ? 0 : -1;
}

int connectResult(Socket s) {
    int err = 0;
    socklen_t len = sizeof err;
    // Reading SO_ERROR also clears it, so a failure is reported once; 0 means no error is pending.
    if (::getsockopt(fdOf(s), SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
    return err;
}

void setNoDelay(Socket s) {
    const int one = 1;
    ::setsockopt(fdOf(s), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void setBlocking(Socket s, bool blocking) {
    // The current flags are read first so that only O_NONBLOCK changes.
    const int flags = ::fcntl(fdOf(s), F_GETFL);
    if (flags >= 0) ::fcntl(fdOf(s), F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

void closeSocket(Socket s) {
    if (s != kNoSocket) ::close(fdOf(s));
}

Socket listenLoopback(uint16_t port, uint16_t& boundPort, std::string& error) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return kNoSocket;
    }
    // Lets the port be bound again while connections of an earlier listener are still in
    // TIME_WAIT.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
        // The text is built before close, which could change errno.
        error = "port " + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return kNoSocket;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    // With port 0 the system picks a free port, and this is how the caller learns which.
    boundPort = ntohs(addr.sin_port);
    return fd;
}

Socket accept(Socket listener) {
    // On Linux an accepted socket does not inherit the listener's non-blocking mode, so the flags
    // are given here.
    const int fd = ::accept4(fdOf(listener), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    return fd < 0 ? kNoSocket : Socket(fd);
}

Socket connectLoopback(uint16_t port, int receiveBuffer) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return kNoSocket;
    // Set before connect, because the window scaling is settled while the connection is made.
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return kNoSocket;
    }
    return fd;
}

// Without MSG_NOSIGNAL, sending to a peer that has closed would raise SIGPIPE, which by default
// ends the process; this way it is an EPIPE error.
long send(Socket s, const void* data, size_t size) { return long(::send(fdOf(s), data, size, MSG_NOSIGNAL)); }
long recv(Socket s, void* data, size_t room) { return long(::recv(fdOf(s), data, room, 0)); }

bool peerClosed(Socket s) {
    unsigned char peek;
    // Peeking leaves the data for recv. Unread bytes hide a close until they are read, and an open
    // but idle connection gives -1, so both answer false.
    return ::recv(fdOf(s), &peek, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

int poll(PollEntry* entries, size_t count, int timeoutMs) {
    pollfd fds[8];
    if (count > sizeof fds / sizeof fds[0]) {
        errno = EINVAL;
        return -1;
    }
    for (size_t i = 0; i < count; ++i) {
        short ev = 0;
        if (entries[i].events & kReadable) ev |= POLLIN;
        if (entries[i].events & kWritable) ev |= POLLOUT;
        fds[i] = {fdOf(entries[i].socket), ev, 0};
    }
    const int r = ::poll(fds, nfds_t(count), timeoutMs);
    for (size_t i = 0; i < count; ++i) {
        // After a timeout or an error each entry gets 0, so no result of an earlier poll stays
        // behind.
        const short got = r > 0 ? fds[i].revents : 0;
        short out = 0;
        if (got & POLLIN) out |= kReadable;
        if (got & POLLOUT) out |= kWritable;
        // The system reports these even when they were not asked for, so kFailed can appear on an
        // entry with no events set.
        if (got & (POLLERR | POLLHUP | POLLNVAL)) out |= kFailed;
        entries[i].revents = out;
    }
    return r;
}

Waker::~Waker() { close(); }

bool Waker::open(std::string& error) {
    close();
    int fds[2];
    // Both ends are non-blocking: wake cannot hang on a full pipe, and the loop in drain ends when
    // the pipe is empty.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    read_ = fds[0];
    write_ = fds[1];
    return true;
}

void Waker::close() {
    if (read_ != kNoSocket) ::close(fdOf(read_));
    if (write_ != kNoSocket) ::close(fdOf(write_));
    // Reset so that a second close, such as the destructor's, does not close a descriptor number
    // already in use elsewhere.
    read_ = write_ = kNoSocket;
}

void Waker::wake() {
    const char b = 1;
    // A full pipe may refuse the byte, but then it is readable already and the poll wakes anyway.
    [[maybe_unused]] ssize_t w = ::write(fdOf(write_), &b, 1);
}

void Waker::drain() {
    char buf[256];
    // Empties the pipe, so several wakes count as one and the next poll does not return at once
    // for old ones.
    while (::read(fdOf(read_), buf, sizeof buf) > 0) {
    }
}

}  // namespace tarvex::net
