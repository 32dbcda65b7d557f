// The serial port on a pseudo-terminal: what the far end (the master) sees of our settings.
#include "serial_port.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

using namespace tarvex::link;

namespace {

// Gives each test a fresh pseudo-terminal pair. The fixture keeps the master end, and SerialPort
// opens the other end by the name in path.
class Pty : public ::testing::Test {
protected:
    void SetUp() override {
        // Non-blocking, so readMaster can poll with its own time limit instead of hanging when
        // nothing has arrived.
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        path = ::ptsname(master);
    }
    void TearDown() override { ::close(master); }
    // On Linux, tcgetattr on the master reports the settings of the other end, so this shows what
    // SerialPort put there.
    struct termios seen() const {
        struct termios t {};
        ::tcgetattr(master, &t);
        return t;
    }
    // Tries a read every 5 ms for about ms milliseconds and returns the first bytes it gets,
    // perhaps fewer than room. A read error such as EAGAIN counts as nothing yet, so 0 means the
    // time ran out.
    long readMaster(uint8_t* buf, size_t room, int ms) {
        for (int waited = 0; waited < ms; waited += 5) {
            const ssize_t n = ::read(master, buf, room);
            if (n > 0) return n;
            ::usleep(5000);
        }
        return 0;
    }
    int master = -1;
    std::string path;
};

TEST_F(Pty, OpensRawAtTheLocationsSettingsAndChangesThemInPlace) {
    struct Case { char baud, stop, parity; speed_t speed; };
    const Case cases[] = {{'7', '1', 'N', B9600}, {'A', '2', 'E', B57600}, {'2', '1', 'O', B300}, {'8', '1', 'N', B19200}};
    SerialPort port;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.baud) + c.stop + c.parity);
        LineSettings s;
        ASSERT_TRUE(parseLineSettings(c.baud, c.stop, c.parity, s));
        // The first case opens, the others change the open port.
        ASSERT_TRUE(port.isOpen() ? port.apply(s) : port.open(path, s)) << port.lastError();
        const struct termios t = seen();
        EXPECT_EQ(::cfgetospeed(&t), c.speed);
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.stop == '2');
        // Parity cannot be seen here: a pseudo-terminal drops it.
        EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
        // Left on, ICANON would hold bytes back until a line end, ECHO would send them back and
        // ISIG would turn 0x03 into a signal.
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);

        // Every byte value crosses unchanged both ways.
        uint8_t all[256];
        for (int i = 0; i < 256; ++i) all[i] = uint8_t(i);
        ASSERT_TRUE(port.write(all, sizeof all));
        uint8_t got[256];
        size_t n = 0;
        // A read may bring just part of the 256 bytes, so the loop gathers them until the buffer
        // is full.
        while (n < sizeof got) {
            const long r = readMaster(got + n, sizeof got - n, 1000);
            ASSERT_GT(r, 0);
            n += size_t(r);
        }
        EXPECT_EQ(0, std::memcmp(all, got, sizeof all));
        ASSERT_EQ(::write(master, all, sizeof all), 256);
        n = 0;
        while (n < sizeof got) {
            const long r = port.read(got + n, sizeof got - n, 1000);
            ASSERT_GT(r, 0);
            n += size_t(r);
        }
        EXPECT_EQ(0, std::memcmp(all, got, sizeof all));
    }
}

TEST_F(Pty, ASecondOpenIsRefusedAndCloseGivesThePortBackAsItWas) {
    // Settings another program left on the port.
    {
        // This descriptor is closed before the test goes on, but its settings stay because the
        // master keeps the pair alive.
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        struct termios t {};
        ::tcgetattr(fd, &t);
        ::cfsetospeed(&t, B2400);
        ::cfsetispeed(&t, B2400);
        t.c_lflag |= ICANON | ECHO;
        ::tcsetattr(fd, TCSANOW, &t);
        ::close(fd);
    }
    LineSettings s;
    ASSERT_TRUE(parseLineSettings('A', '1', 'N', s));
    SerialPort first, second;
    ASSERT_TRUE(first.open(path, s)) << first.lastError();
    EXPECT_FALSE(second.open(path, s));
    EXPECT_NE(second.lastError().find("in use by another program"), std::string::npos) << second.lastError();
    EXPECT_NE(second.lastError().find(path), std::string::npos);
    const struct termios held = seen();
    EXPECT_EQ(::cfgetospeed(&held), speed_t(B57600)) << "the refusal leaves the holder's settings";

    // The 2400 baud and ICANON checked next must come from what the port held before first opened
    // it, since first ran at 57600.
    first.close();
    const struct termios back = seen();
    EXPECT_EQ(::cfgetospeed(&back), speed_t(B2400));
    EXPECT_NE(back.c_lflag & ICANON, 0u);
    EXPECT_TRUE(second.open(path, s)) << second.lastError();
}

TEST_F(Pty, ReadTimesOutAndAFailedOpenSaysWhy) {
    LineSettings s;
    SerialPort port;
    ASSERT_TRUE(port.open(path, s));
    uint8_t b[8];
    EXPECT_EQ(port.read(b, sizeof b, 50), 0);
    port.close();
    EXPECT_FALSE(port.open("/nonexistent/ttyX", s));
    EXPECT_NE(port.lastError().find("/nonexistent/ttyX"), std::string::npos);
    // /dev/null opens like a file but has no terminal settings, so a successful ::open is not
    // enough.
    EXPECT_FALSE(port.open("/dev/null", s)) << "not a serial port";
    EXPECT_FALSE(port.isOpen());
}

}  // namespace
