#include "serial_port.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace tarvex::link {

struct SerialPort::Native {
    int fd = -1;
    bool locked = false;
    bool saved = false;
    struct termios savedTermios {};
};

std::string defaultDeviceForPort(int port) { return "/dev/ttyS" + std::to_string(port - 1); }

bool isDeviceName(const std::string& name) { return !name.empty() && name.front() == '/'; }

namespace {

std::string sysText(int err) { return err ? std::strerror(err) : std::string(); }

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

SerialPort::SerialPort() = default;
SerialPort::~SerialPort() { close(); }

bool SerialPort::isOpen() const { return native_ && native_->fd >= 0; }

bool SerialPort::open(const std::string& path, const LineSettings& settings) {
    close();
    path_ = path;
    error_.clear();
    errno_ = 0;
    native_ = std::make_unique<Native>();
    int& fd = native_->fd;
    // A port map that names a file, a folder or the null device is a mistake to name plainly:
    // opening it would "work", and the line would wait out every terminal.
    // (A folder is told before the open, which would only say "Is a directory"; a file once it
    // opened, so that a file this user may not open still says so.)
    struct stat st {}, null {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return fail("is a folder, not a serial device (see the port map)");
    fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == EBUSY) return fail("the port is in use by another program");
        return fail("cannot open the port", sysText(err), err);
    }
    const auto refuse = [&](const char* what) {
        ::close(fd);
        fd = -1;
        return fail(what);
    };
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return refuse("is a regular file, not a serial device (see the port map)");
    if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 && st.st_rdev == null.st_rdev)
        return refuse("is the null device, not a serial device (see the port map)");
    // The advisory lock keeps out every program that locks as we do (and our own second open);
    // TIOCEXCL keeps out the rest, short of the superuser.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        fd = -1;
        if (err == EWOULDBLOCK) return fail("the port is in use by another program");
        return fail("cannot lock the port", sysText(err), err);
    }
    native_->locked = true;
    if (::tcgetattr(fd, &native_->savedTermios) != 0) {
        const int err = errno;
        close();
        return fail("not a serial port", sysText(err), err);
    }
    native_->saved = true;
    ::ioctl(fd, TIOCEXCL);
    if (!apply(settings)) {
        const std::string why = error_;
        close();
        error_ = why;
        return false;
    }
    ::tcflush(fd, TCIOFLUSH);
    return true;
}

bool SerialPort::apply(const LineSettings& s) {
    if (!isOpen()) return fail("the port is not open");
    const int fd = native_->fd;
    const speed_t speed = speedOf(s.baud);
    if (speed == B0) return fail("unsupported bit rate");
    struct termios t {};
    if (::tcgetattr(fd, &t) != 0) return fail("cannot read the port's settings", sysText(errno), errno);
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
    if (::tcsetattr(fd, TCSADRAIN, &t) != 0) {
        const int err = errno;
        // A device without parity (a pseudo-terminal) takes the rest and drops PARENB, and the C
        // library reports that as EINVAL. The rest in place is what such a device can do.
        struct termios now {};
        if (err != EINVAL || ::tcgetattr(fd, &now) != 0 || ::cfgetospeed(&now) != speed ||
            (now.c_cflag & (CSIZE | CSTOPB)) != (t.c_cflag & (CSIZE | CSTOPB)) || (now.c_cflag & PARENB))
            return fail("cannot set the port's settings", sysText(err), err);
    }
    settings_ = s;
    return true;
}

void SerialPort::close() {
    if (!isOpen()) return;
    Native& n = *native_;
    if (n.saved) ::tcsetattr(n.fd, TCSANOW, &n.savedTermios);
    ::ioctl(n.fd, TIOCNXCL);
    if (n.locked) ::flock(n.fd, LOCK_UN);
    ::close(n.fd);
    native_.reset();
}

bool SerialPort::write(const uint8_t* data, size_t size) {
    if (!isOpen()) return fail("the port is not open");
    const int fd = native_->fd;
    const long long deadline = nowMs() + writeLimitMs(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return fail("write failed", sysText(errno), errno);
        const long long left = deadline - nowMs();
        if (left <= 0) return fail("the port takes no more bytes");
        struct pollfd p {fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno != EINTR) return fail("write failed", sysText(errno), errno);
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return fail("the line was cut");
    }
    // Half-duplex: the terminal's turn starts only once the request has left.
    while (::tcdrain(fd) != 0 && errno == EINTR) {}
    return true;
}

long SerialPort::read(uint8_t* data, size_t room, int timeoutMs) {
    if (!isOpen()) {
        fail("the port is not open");
        return -1;
    }
    const int fd = native_->fd;
    if (room == 0) return 0;
    const long long deadline = nowMs() + (timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        const ssize_t n = ::read(fd, data, room);
        if (n > 0) return static_cast<long>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            fail("read failed", sysText(errno), errno);
            return -1;
        }
        const long long left = deadline - nowMs();
        if (left <= 0) return 0;
        struct pollfd p {fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno != EINTR) {
            fail("read failed", sysText(errno), errno);
            return -1;
        }
        if (r > 0 && !(p.revents & POLLIN) && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            fail("the line was cut");
            return -1;
        }
    }
}

void SerialPort::discardInput() {
    if (isOpen()) ::tcflush(native_->fd, TCIFLUSH);
}

}  // namespace tarvex::link
