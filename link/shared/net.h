// The few socket calls the line and the simulator make, the same on every system: the system's
// own sockets under them (BSD sockets, or Winsock after its start-up). Sockets that open() and
// accept() hand out never block; the loopback helpers for peers in-process do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvex::net {

using Socket = std::intptr_t;
constexpr Socket kNoSocket = -1;

// Makes sockets usable in this process (Winsock's start-up, once; nothing elsewhere). Every
// other call here makes it first, so callers need not.
bool startup();

// The system's code for the last failed call on this thread, and what it means in words.
int lastError();
std::string errorText(int err);
bool interrupted(int err);
bool wouldBlock(int err);
int timedOutCode();

// One address a host name and port resolved to.
struct Address {
    int family = 0;
    int type = 0;
    int protocol = 0;
    std::vector<unsigned char> bytes;  // the system's socket address
};
// false with `error` set when the name does not resolve.
bool resolve(const std::string& host, const std::string& port, std::vector<Address>& out,
             std::string& error);

Socket openStream(const Address& a);
// 1 connected, 0 still connecting (wait for writable, then connectResult), -1 failed.
int connectStart(Socket s, const Address& a);
// The outcome of a connection that became writable: 0 connected, else the error code.
int connectResult(Socket s);
void setNoDelay(Socket s);
void setBlocking(Socket s, bool blocking);
void closeSocket(Socket s);

// A listener on 127.0.0.1 (port 0: any free port); boundPort tells which. kNoSocket with
// `error` set when the port is taken.
Socket listenLoopback(uint16_t port, uint16_t& boundPort, std::string& error);
// The next waiting connection, not blocking, not inherited by child processes.
Socket accept(Socket listener);
// A blocking connection to 127.0.0.1:port, for peers and tests in-process; receiveBuffer > 0
// sets the receive buffer's size before the connection is made.
Socket connectLoopback(uint16_t port, int receiveBuffer = 0);

// Bytes moved, 0 (recv: the peer closed), or -1 with lastError(). Never raises a signal when
// the peer has gone.
long send(Socket s, const void* data, size_t size);
long recv(Socket s, void* data, size_t room);
// Whether a connection without unread bytes has been closed by its peer (no byte is taken).
bool peerClosed(Socket s);

enum Events : short { kReadable = 1, kWritable = 2, kFailed = 4 };
struct PollEntry {
    Socket socket = kNoSocket;
    short events = 0;
    short revents = 0;  // kFailed also when the peer hung up
};
// Waits until one entry is ready or timeoutMs passes (-1: no limit): the number of ready
// entries, 0 on time-out, -1 with lastError().
int poll(PollEntry* entries, size_t count, int timeoutMs);

// Wakes a poll on another thread: its handle() polls readable after wake() until drain().
class Waker {
public:
    Waker() = default;
    ~Waker();
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;
    bool open(std::string& error);
    void close();
    void wake();
    void drain();
    Socket handle() const { return read_; }

private:
    Socket read_ = kNoSocket;
    Socket write_ = kNoSocket;
};

}  // namespace tarvex::net
