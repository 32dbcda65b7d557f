// Sockets on Windows: Winsock 2, started once per process; select() to wait (it reports a
// refused connection, which WSAPoll does not on every version); a loopback datagram pair to
// wake a waiting thread.
#include "net.h"

#include "core/platform.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <mutex>

namespace tarvex::net {

namespace {

SOCKET handleOf(Socket s) { return static_cast<SOCKET>(s); }

// A child process started with handle inheritance would otherwise hold its own copy of the socket
// and keep the connection or port open after closeSocket() here.
void setNotInherited(SOCKET s) { ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0); }

void setNonBlocking(SOCKET s, bool on) {
    u_long mode = on ? 1 : 0;
    ::ioctlsocket(s, FIONBIO, &mode);
}

// Takes the port in host byte order and swaps it. Port 0 leaves the choice of a free port to the
// system at bind time.
sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

bool startup() {
    static std::once_flag once;
    static bool ready = false;
    // Threads that arrive during the first call wait here until it has finished, so none reads
    // ready too early. A failed start is remembered and not tried again: later calls return the
    // same false.
    std::call_once(once, [] {
        WSADATA data;
        ready = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    });
    return ready;
}

int lastError() { return ::WSAGetLastError(); }

std::string errorText(int err) { return core::SystemErrorText(err); }

bool interrupted(int err) { return err == WSAEINTR; }
bool wouldBlock(int err) { return err == WSAEWOULDBLOCK; }
int timedOutCode() { return WSAETIMEDOUT; }

bool resolve(const std::string& host, const std::string& port, std::vector<Address>& out,
             std::string& error) {
    out.clear();
    if (!startup()) {
        error = "the system's sockets cannot be started";
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // getaddrinfo hands back its error as the return value, so rc goes to errorText() and not
    // WSAGetLastError().
    const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
    if (rc != 0) {
        error = errorText(rc);
        return false;
    }
    for (addrinfo* a = list; a; a = a->ai_next) {
        const auto* p = reinterpret_cast<const unsigned char*>(a->ai_addr);
        // Keeps the whole socket address with its length, 16 bytes for IPv4 and 28 for IPv6,
        // because connectStart() passes both to connect() unchanged.
        out.push_back({a->ai_family, a->ai_socktype, a->ai_protocol, {p, p + a->ai_addrlen}});
    }
    ::freeaddrinfo(list);
    return true;
}

Socket openStream(const Address& a) {
    if (!startup()) return kNoSocket;
    const SOCKET s = ::socket(a.family, a.type, a.protocol);
    if (s == INVALID_SOCKET) return kNoSocket;
    setNotInherited(s);
    // Must come before connectStart(), which relies on connect() returning at once instead of
    // waiting out the handshake.
    setNonBlocking(s, true);
    return Socket(s);
}

int connectStart(Socket s, const Address& a) {
    if (::connect(handleOf(s), reinterpret_cast<const sockaddr*>(a.bytes.data()), int(a.bytes.size())) == 0)
        return 1;
    // 1 is connected, 0 is under way, -1 is failed. After 0 the caller waits with poll() and then
    // asks connectResult() how it ended.
    return ::WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
}

int connectResult(Socket s) {
    int err = 0;
    int len = sizeof err;
    // SO_ERROR holds the outcome of a connect that finished in the background, 0 for success. If
    // the query itself fails, its own error is returned, so a failure is not mistaken for a
    // connection.
    if (::getsockopt(handleOf(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) != 0)
        return ::WSAGetLastError();
    return err;
}

void setNoDelay(Socket s) {
    const BOOL one = TRUE;
    ::setsockopt(handleOf(s), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
}

void setBlocking(Socket s, bool blocking) { setNonBlocking(handleOf(s), !blocking); }

void closeSocket(Socket s) {
    // Skipping kNoSocket lets Waker::close() run on a waker that was not opened or is closed
    // already.
    if (s != kNoSocket) ::closesocket(handleOf(s));
}

Socket listenLoopback(uint16_t port, uint16_t& boundPort, std::string& error) {
    if (!startup()) {
        error = "the system's sockets cannot be started";
        return kNoSocket;
    }
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) {
        error = "socket: " + errorText(::WSAGetLastError());
        return kNoSocket;
    }
    setNotInherited(s);
    // Windows lets a second listener share a port with SO_REUSEADDR; a line has one server.
    const BOOL one = TRUE;
    ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one);
    sockaddr_in addr = loopback(port);
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 4) != 0) {
        // The error is read before closesocket(), which may replace it.
        error = "port " + std::to_string(port) + ": " + errorText(::WSAGetLastError());
        ::closesocket(s);
        return kNoSocket;
    }
    // For port 0 the system has picked a number by now; getsockname() writes it over addr, and
    // boundPort reports the real port.
    int len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    boundPort = ntohs(addr.sin_port);
    return Socket(s);
}

Socket accept(Socket listener) {
    const SOCKET s = ::accept(handleOf(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET) return kNoSocket;
    setNotInherited(s);
    // Set here explicitly, so the new connection does not wait in recv() or send() whatever mode
    // the listener is in.
    setNonBlocking(s, true);
    return Socket(s);
}

Socket connectLoopback(uint16_t port, int receiveBuffer) {
    if (!startup()) return kNoSocket;
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) return kNoSocket;
    setNotInherited(s);
    // The buffer size has to be set before connect(), since the TCP window scale is agreed in the
    // handshake. The socket returned here stays blocking, unlike one from openStream().
    if (receiveBuffer > 0)
        ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receiveBuffer), sizeof receiveBuffer);
    sockaddr_in a = loopback(port);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::closesocket(s);
        return kNoSocket;
    }
    return Socket(s);
}

long send(Socket s, const void* data, size_t size) {
    // Winsock takes an int, and a larger size could turn negative. The size is capped at
    // 2147483647, and the returned count, which may be smaller than size, tells the caller what is
    // left to send.
    const int n = ::send(handleOf(s), static_cast<const char*>(data), int(size > 0x7fffffff ? 0x7fffffff : size), 0);
    return n == SOCKET_ERROR ? -1 : long(n);
}

long recv(Socket s, void* data, size_t room) {
    const int n = ::recv(handleOf(s), static_cast<char*>(data), int(room > 0x7fffffff ? 0x7fffffff : room), 0);
    // 0 means the peer has closed its side. -1 also covers a non-blocking socket with nothing to
    // read, which wouldBlock(lastError()) tells apart.
    return n == SOCKET_ERROR ? -1 : long(n);
}

bool peerClosed(Socket s) {
    char peek;
    // MSG_PEEK leaves a waiting byte in place for the next recv(). Only an orderly close gives 0;
    // a waiting byte gives 1 and an empty non-blocking socket -1, both answered false. A blocking
    // socket would wait here.
    return ::recv(handleOf(s), &peek, 1, MSG_PEEK) == 0;
}

int poll(PollEntry* entries, size_t count, int timeoutMs) {
    fd_set readable, writable, failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
        entries[i].revents = 0;
        if (entries[i].socket == kNoSocket) continue;
        const SOCKET s = handleOf(entries[i].socket);
        if (entries[i].events & kReadable) FD_SET(s, &readable);
        if (entries[i].events & kWritable) FD_SET(s, &writable);
        // Watched even when events is 0, because select() reports a failed connect in this set and
        // not as writable.
        FD_SET(s, &failed);
        any = true;
    }
    // select() on Windows refuses three empty sets with an error instead of waiting, so the time
    // is slept through here.
    if (!any) {
        ::Sleep(timeoutMs < 0 ? INFINITE : DWORD(timeoutMs));
        return 0;
    }
    // 2500 ms becomes 2 s and 500000 µs. A negative time-out passes no timeval at all and waits
    // without limit.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int r = ::select(0, &readable, &writable, &failed, timeoutMs < 0 ? nullptr : &tv);
    if (r == SOCKET_ERROR) return -1;
    int ready = 0;
    // After a time-out r is 0, the loop is skipped and revents keeps the zeros set above.
    for (size_t i = 0; i < count && r > 0; ++i) {
        if (entries[i].socket == kNoSocket) continue;
        const SOCKET s = handleOf(entries[i].socket);
        short out = 0;
        if (FD_ISSET(s, &readable)) out |= kReadable;
        if (FD_ISSET(s, &writable)) out |= kWritable;
        if (FD_ISSET(s, &failed)) out |= kFailed;
        entries[i].revents = out;
        // Counts entries, while select() counts a socket once per set: one that is both readable
        // and writable adds 2 to r but 1 here.
        if (out) ++ready;
    }
    return ready;
}

Waker::~Waker() { close(); }

bool Waker::open(std::string& error) {
    // Opening again releases the earlier pair first, so its handles do not leak.
    close();
    if (!startup()) {
        error = "the system's sockets cannot be started";
        return false;
    }
    const SOCKET r = ::socket(AF_INET, SOCK_DGRAM, 0);
    const SOCKET w = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The order matters: bind() on port 0 gets a free port, getsockname() puts its number into a,
    // and only then can w be connected to it.
    sockaddr_in a = loopback(0);
    int len = sizeof a;
    if (r == INVALID_SOCKET || w == INVALID_SOCKET || ::bind(r, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(r, reinterpret_cast<sockaddr*>(&a), &len) != 0 ||
        ::connect(w, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        error = "wake-up socket: " + errorText(::WSAGetLastError());
        if (r != INVALID_SOCKET) ::closesocket(r);
        if (w != INVALID_SOCKET) ::closesocket(w);
        return false;
    }
    setNotInherited(r);
    setNotInherited(w);
    // drain() needs the reading end non-blocking to stop when it is empty; the writing end is
    // non-blocking so that wake() cannot hold up its caller.
    setNonBlocking(r, true);
    setNonBlocking(w, true);
    read_ = Socket(r);
    write_ = Socket(w);
    return true;
}

void Waker::close() {
    closeSocket(read_);
    closeSocket(write_);
    read_ = write_ = kNoSocket;
}

void Waker::wake() {
    const char b = 1;
    ::send(handleOf(write_), &b, 1, 0);
}

void Waker::drain() {
    char buf[256];
    // Each recv() takes one datagram, so several wake() calls are cleared together. The loop ends
    // on -1 when none is left.
    while (::recv(handleOf(read_), buf, sizeof buf, 0) > 0) {
    }
}

}  // namespace tarvex::net
