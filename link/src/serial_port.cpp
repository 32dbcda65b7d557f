#include "serial_port.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tarvex::link {

namespace {

speed_t speedOf(int baud) {
    switch (baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    default: return B0;
    }
}

long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

SerialPort::~SerialPort() { close(); }

bool SerialPort::fail(const std::string& what, int err) {
    error_ = path_ + ": " + what;
    errno_ = err;
    if (err) error_ += std::string(" (") + std::strerror(err) + ")";
    return false;
}

bool SerialPort::open(const std::string& path, const LineSettings& settings) {
    close();
    path_ = path;
    error_.clear();
    errno_ = 0;
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        const int err = errno;
        if (err == EBUSY) return fail("the port is in use by another program", 0);
        return fail("cannot open the port", err);
    }
    // The advisory lock keeps out every program that locks as we do (and our own second open);
    // TIOCEXCL keeps out the rest, short of the superuser.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        if (err == EWOULDBLOCK) return fail("the port is in use by another program", 0);
        return fail("cannot lock the port", err);
    }
    locked_ = true;
    if (::tcgetattr(fd_, &savedTermios_) != 0) {
        const int err = errno;
        close();
        return fail("not a serial port", err);
    }
    saved_ = true;
    ::ioctl(fd_, TIOCEXCL);
    if (!apply(settings)) {
        const std::string why = error_;
        close();
        error_ = why;
        return false;
    }
    ::tcflush(fd_, TCIOFLUSH);
    return true;
}

bool SerialPort::apply(const LineSettings& s) {
    if (fd_ < 0) return fail("the port is not open", 0);
    const speed_t speed = speedOf(s.baud);
    if (speed == B0) return fail("unsupported bit rate", 0);
    struct termios t {};
    if (::tcgetattr(fd_, &t) != 0) return fail("cannot read the port's settings", errno);
    ::cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    if (s.parity != 'N') t.c_cflag |= PARENB;
    if (s.parity == 'O') t.c_cflag |= PARODD;
    if (s.stopBits == 2) t.c_cflag |= CSTOPB;
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    // Let what is still going out leave at the old rate before the rate changes.
    if (::tcsetattr(fd_, TCSADRAIN, &t) != 0) {
        const int err = errno;
        // A device without parity (a pseudo-terminal) takes the rest and drops PARENB, and the C
        // library reports that as EINVAL. The rest in place is what such a device can do.
        struct termios now {};
        if (err != EINVAL || ::tcgetattr(fd_, &now) != 0 || ::cfgetospeed(&now) != speed ||
            (now.c_cflag & (CSIZE | CSTOPB)) != (t.c_cflag & (CSIZE | CSTOPB)) || (now.c_cflag & PARENB))
            return fail("cannot set the port's settings", err);
    }
    settings_ = s;
    return true;
}

void SerialPort::close() {
    if (fd_ < 0) return;
    if (saved_) ::tcsetattr(fd_, TCSANOW, &savedTermios_);
    ::ioctl(fd_, TIOCNXCL);
    if (locked_) ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
    locked_ = false;
    saved_ = false;
}

bool SerialPort::write(const uint8_t* data, size_t size) {
    if (fd_ < 0) return fail("the port is not open", 0);
    const long long limit = wireTimeUs(settings_, size) / 1000 + 2000;
    const long long deadline = nowMs() + limit;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return fail("write failed", errno);
        const long long left = deadline - nowMs();
        if (left <= 0) return fail("the port takes no more bytes", 0);
        struct pollfd p {fd_, POLLOUT, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno != EINTR) return fail("write failed", errno);
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return fail("the line was cut", 0);
    }
    // Half-duplex: the terminal's turn starts only once the request has left.
    while (::tcdrain(fd_) != 0 && errno == EINTR) {}
    return true;
}

long SerialPort::read(uint8_t* data, size_t room, int timeoutMs) {
    if (fd_ < 0) {
        fail("the port is not open", 0);
        return -1;
    }
    if (room == 0) return 0;
    const long long deadline = nowMs() + (timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        const ssize_t n = ::read(fd_, data, room);
        if (n > 0) return static_cast<long>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            fail("read failed", errno);
            return -1;
        }
        const long long left = deadline - nowMs();
        if (left <= 0) return 0;
        struct pollfd p {fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno != EINTR) {
            fail("read failed", errno);
            return -1;
        }
        if (r > 0 && !(p.revents & POLLIN) && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            fail("the line was cut", 0);
            return -1;
        }
    }
}

void SerialPort::discardInput() {
    if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
}

}  // namespace tarvex::link
