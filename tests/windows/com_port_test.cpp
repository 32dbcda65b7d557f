// COM ports on Windows: the names a port number and a ports file give, and the library on a
// real COM port and on a network terminal server's. scripts/windows-checks serves the Linux
// simulator's line on a pseudo-terminal, makes it a COM port of the Wine prefix and names it in
// TARVEX_TEST_COM; it serves a second one through ser2net and names that server in
// TARVEX_TEST_RFC2217 (HOST:PORT); without them the line cases say so and stop. (That a second program is refused the port is the system's doing on
// Windows; Wine does not enforce it on a device, so it is not tested here.)
#include "port_map.h"
#include "serial_port.h"
#include "tarvex.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace tarvex::link;

namespace {

int comUnderTest() {
    const char* v = std::getenv("TARVEX_TEST_COM");
    return v ? std::atoi(v) : 0;
}

}  // namespace

TEST(ComPortNames, PortNumbersAndThePortsFile) {
    struct Case { const char* text; int port; const char* device; };
    const Case cases[] = {
        {"", 1, "\\\\.\\COM1"},
        {"", 12, "\\\\.\\COM12"},  // above COM9 only the \\.\ form opens
        {"[Ports]\nCOM3=\\\\.\\COM7\n", 3, "\\\\.\\COM7"},
        {"[ports]\r\n com3 = \"\\\\.\\COM8\" \r\n", 3, "\\\\.\\COM8"},
        {"[Ports]\nCOM3=/dev/ttyUSB0\n", 3, ""},  // a Linux device is no device here
        {"[Ports]\nCOM3=COM7\n", 3, ""},          // nor a bare name
        {"[Ports]\nCOM3=\\\\.\\\n", 3, ""},
        // A network terminal server's port is one on Windows too.
        {"[Ports]\nCOM3=rfc2217://10.0.0.9:2001\n", 3, "rfc2217://10.0.0.9:2001"},
        {"[Ports]\nCOM3=rfc2217://10.0.0.9\n", 3, ""},
        {"", 0, ""},
        {"", 129, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " COM" + std::to_string(c.port));
        EXPECT_EQ(devicePathFromPortsText(c.text, c.port), c.device);
    }
}

TEST(ComPort, AMissingPortSaysWhy) {
    SerialPort port;
    EXPECT_FALSE(port.open("\\\\.\\COM199", LineSettings{}));
    EXPECT_FALSE(port.isOpen());
    EXPECT_NE(port.lastError().find("COM199"), std::string::npos) << port.lastError();
    EXPECT_EQ(port.read(nullptr, 0, 0), -1) << "a closed port reads nothing";
}

class ComLine : public ::testing::Test {
protected:
    void SetUp() override {
        com = comUnderTest();
        if (com == 0) GTEST_SKIP() << "TARVEX_TEST_COM not set: scripts/windows-checks serves a line on a COM port";
        ASSERT_NE(Tarvex_Init(&ctx), 0);
    }
    void TearDown() override {
        if (com) Tarvex_Done(&ctx);
    }
    int com = 0;
    TarvexContext ctx{};
};

TEST_F(ComLine, TheDemoTerminalsAnswerOverTheComPort) {
    ASSERT_NE(Tarvex_SetupEx(&ctx, com, '7', '1', 'N'), 0);
    ASSERT_NE(Tarvex_Connect(&ctx), 0);
    const struct { char letter; const char* version; } terminals[] = {{'A', "KV410"}, {'B', "KV450"}, {'E', "HN800"}};
    for (const auto& t : terminals) {
        char text[TARVEX_TEXT_ROOM] = {};
        uint8_t length = sizeof text - 1;
        ASSERT_EQ(Tarvex_GetVersion(&ctx, t.letter, text, &length), TARVEX_OK) << t.letter;
        EXPECT_NE(std::string(text, length).find(t.version), std::string::npos) << std::string(text, length);
    }
}

// The user's port map makes COM9 the terminal server's port; the line's rate goes to the server's
// port through the com-port option: the simulator behind it (19200 bit/s) answers only at its rate.
class TerminalServerLine : public ::testing::Test {
protected:
    void SetUp() override {
        const char* server = std::getenv("TARVEX_TEST_RFC2217");
        if (!server || !*server)
            GTEST_SKIP() << "TARVEX_TEST_RFC2217 not set: scripts/windows-checks serves a line through ser2net";
        ASSERT_NE(Tarvex_Init(&ctx), 0);
        initialised = true;
        home = std::filesystem::temp_directory_path() / ("tarvex-rfc2217-" + std::to_string(::GetCurrentProcessId()));
        ASSERT_EQ(::_putenv_s("USERPROFILE", home.string().c_str()), 0);
        const std::filesystem::path map = userPortsFilePath();
        ASSERT_FALSE(map.empty());
        std::filesystem::create_directories(map.parent_path());
        std::ofstream(map) << "[Ports]\nCOM9=rfc2217://" << server << "\n";
    }
    void TearDown() override {
        if (initialised) Tarvex_Done(&ctx);
        if (!home.empty()) std::filesystem::remove_all(home);
    }
    TarvexContext ctx{};
    bool initialised = false;
    std::filesystem::path home;
};

TEST_F(TerminalServerLine, TheDemoTerminalsAnswerThroughTheServerAtTheirRateOnly) {
    std::string device;
    ASSERT_EQ(deviceForPort(9, device), PortSource::UserMap);
    EXPECT_EQ(device.rfind("rfc2217://", 0), 0u) << device;
    // 9600 bit/s: the server's port runs at it, and the terminals hear nothing they can read.
    ASSERT_NE(Tarvex_SetupEx(&ctx, 9, '7', '1', 'N'), 0);
    ASSERT_NE(Tarvex_Connect(&ctx), 0);
    char text[TARVEX_TEXT_ROOM] = {};
    uint8_t length = sizeof text - 1;
    EXPECT_NE(Tarvex_GetVersion(&ctx, 'B', text, &length), TARVEX_OK);
    Tarvex_Disconnect(&ctx);
    // 19200 bit/s: every terminal answers.
    ASSERT_NE(Tarvex_SetupEx(&ctx, 9, '8', '1', 'N'), 0);
    ASSERT_NE(Tarvex_Connect(&ctx), 0);
    const struct { char letter; const char* version; } terminals[] = {{'A', "KV410"}, {'B', "KV450"}, {'E', "HN800"}};
    for (const auto& t : terminals) {
        length = sizeof text - 1;
        ASSERT_EQ(Tarvex_GetVersion(&ctx, t.letter, text, &length), TARVEX_OK) << t.letter;
        EXPECT_NE(std::string(text, length).find(t.version), std::string::npos) << std::string(text, length);
    }
    Tarvex_Disconnect(&ctx);
}
