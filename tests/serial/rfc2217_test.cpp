// Serial lines through a network terminal server: the telnet framing on its own, then the link
// library through Debian's ser2net in front of the simulator's pseudo-terminal.
#include "port_map.h"
#include "rfc2217_port.h"
#include "sim_on_pty.h"
#include "ser2net.h"
#include "telnet.h"
#include "test_folder.h"

#include "ops/auto_rate.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

using namespace tarvex;
using namespace tarvex::link;
using tarvex::link::telnet::Bytes;

namespace {

// What the reader makes of a stream: the line's bytes, its replies, fed whole and byte by byte
// (a server's bytes arrive in any pieces).
struct Read {
    Bytes line, reply;
};
Read ReadStream(const Bytes& in, bool bytewise, telnet::Reader& r) {
    Read out;
    if (!bytewise) r.feed(in.data(), in.size(), out.line, out.reply);
    else
        for (uint8_t b : in) r.feed(&b, 1, out.line, out.reply);
    return out;
}

constexpr uint8_t I = telnet::kIac;

TEST(Telnet, TheLinesBytesComeThroughWithEveryIacDoubledAndCommandsTakenOut) {
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
    Bytes wire;
    telnet::appendEscaped(wire, all.data(), all.size());
    ASSERT_EQ(wire.size(), 257u);
    EXPECT_EQ(wire[255], I);
    EXPECT_EQ(wire[256], I);

    const struct {
        const char* name;
        Bytes in;
        Bytes line;
        Bytes reply;
    } cases[] = {
        {"every byte value", wire, all, {}},
        {"a doubled IAC twice, then data", {I, I, I, I, 'x'}, {I, I, 'x'}, {}},
        // A line state notice between two bytes of a frame: the frame stays whole.
        {"a notice inside the data", {'a', I, telnet::kSb, 44, 106, 0x60, I, telnet::kSe, 'b'}, {'a', 'b'}, {}},
        {"NOP and go-ahead", {'a', I, 241, I, 249, 'b'}, {'a', 'b'}, {}},
        {"unknown options refused", {I, telnet::kDo, 1, I, telnet::kWill, 1},
         {}, {I, telnet::kWont, 1, I, telnet::kDont, 1}},
        {"binary asked for and agreed once", {I, telnet::kWill, 0, I, telnet::kWill, 0, I, telnet::kDo, 0},
         {}, {I, telnet::kDo, 0, I, telnet::kWill, 0}},
        // What we offered ourselves is not answered again when the server agrees.
        {"the com-port option we offered", {I, telnet::kDo, 44}, {}, {}},
    };
    for (const auto& c : cases) {
        for (bool bytewise : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bytewise ? ", byte by byte" : ", whole"));
            telnet::Reader r;
            r.offered(telnet::kWill, 44);
            const Read got = ReadStream(c.in, bytewise, r);
            EXPECT_EQ(got.line, c.line);
            EXPECT_EQ(got.reply, c.reply);
        }
    }
}

TEST(Telnet, ComPortCommandsAndTheServersAnswers) {
    EXPECT_EQ(telnet::comPortCommand(telnet::kSetBaudRate, 19200, 4),
              (Bytes{I, telnet::kSb, 44, 1, 0, 0, 0x4b, 0x00, I, telnet::kSe}));
    // A value byte of 0xFF is doubled inside the command too.
    EXPECT_EQ(telnet::comPortCommand(telnet::kSetBaudRate, 0x0001c2ff, 4),
              (Bytes{I, telnet::kSb, 44, 1, 0, 1, 0xc2, I, I, I, telnet::kSe}));

    telnet::Reader r;
    Read got = ReadStream({I, telnet::kSb, 44, 101, 0, 1, 0xc2, I, I, I, telnet::kSe, 'z'}, true, r);
    EXPECT_EQ(got.line, Bytes{'z'});
    EXPECT_EQ(r.reports(telnet::kSetBaudRate), 1u);
    EXPECT_EQ(r.reported(telnet::kSetBaudRate), 0x0001c2ffu);
    got = ReadStream({I, telnet::kSb, 44, 103, 3, I, telnet::kSe}, false, r);
    EXPECT_EQ(r.reported(telnet::kSetParity), telnet::kParityEven);
    EXPECT_EQ(r.reports(telnet::kSetBaudRate), 1u);
}

TEST(TerminalServerPort, NamesInThePortMap) {
    const struct {
        const char* name;
        bool ok;
        const char* host;
        const char* port;
    } cases[] = {
        {"rfc2217://127.0.0.1:7001", true, "127.0.0.1", "7001"},
        {"rfc2217://ts-north.example:2001", true, "ts-north.example", "2001"},
        {"rfc2217://[::1]:7001", true, "::1", "7001"},
        {"rfc2217://host", false, "", ""},
        {"rfc2217://:7001", false, "", ""},
        {"rfc2217://host:0", false, "", ""},
        {"rfc2217://host:70000", false, "", ""},
        {"rfc2217://host:7001x", false, "", ""},
        {"rfc2217://::1:7001", false, "", ""},
        {"telnet://host:7001", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string host, port;
        EXPECT_EQ(parseRfc2217Name(c.name, host, port), c.ok);
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
        std::string device;
        const PortSource source =
            devicePathFromMaps({}, std::string("[Ports]\nCOM5=") + c.name + "\n", 5, device);
        EXPECT_EQ(source, c.ok ? PortSource::LibraryMap : PortSource::Unusable);
        EXPECT_EQ(device, c.ok ? c.name : "");
    }
}

// The simulator's pseudo-terminal behind ser2net; COM7 is "rfc2217://127.0.0.1:<port>".
class ThroughTerminalServer : public test::SimOnPty {
protected:
    void SetUp() override {
        SimOnPty::SetUp();
        options.log = [this](const std::string& s) {
            std::lock_guard lock(logMutex);
            log.push_back(s);
        };
    }
    void TearDown() override {
        SimOnPty::TearDown();
        server.stop();
        std::filesystem::remove_all(folder);
    }
    void startServer() {
        front = std::make_unique<sim::PtyFront>(line, options);
        std::string err;
        ASSERT_TRUE(front->start(&err)) << err;
        folder = testsupport::FreshCaseFolder("ser2net");
        ASSERT_TRUE(server.start(front->slavePath(), folder)) << server.error();
        lib.writePorts({{test::kCom, server.portMapEntry()}});
    }
    // The last rate the simulator saw the PC set.
    std::string lastRateSet() {
        std::lock_guard lock(logMutex);
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->rfind("serial: the PC set ", 0) == 0) return it->substr(19);
        return {};
    }

    testsupport::Ser2net server;
    std::filesystem::path folder;
    std::mutex logMutex;
    std::vector<std::string> log;
};

// The search the location's "Auto Rate" runs: fastest rate first, the open line set to each
// rate in turn until a terminal answers. Each rate goes to the server's port as a com-port
// command; a terminal answers only when the port really runs at its rate.
TEST_F(ThroughTerminalServer, AutoRateFindsTheTerminalsRateAndTheServersPortRunsAtIt) {
    options.rate = sim::LineRate{19200, 1, 'N'};
    startServer();
    ASSERT_TRUE(open(ops::kFirstTrialCode)) << server.logText();
    EXPECT_EQ(int(ctx.ackPause), 1);
    char found = 0;
    for (char code = ops::kFirstTrialCode; ops::IsTrialCode(code) && !found; code = ops::NextTrialCode(code)) {
        ASSERT_NE(api().SetupEx(&ctx, test::kCom, code, '1', 'N'), 0);
        if (test::versionOf(api(), &ctx, 'B').rfind("KV450", 0) == 0) found = code;
    }
    EXPECT_EQ(found, '8');
    EXPECT_EQ(lastRateSet(), "19200 8N1");
    EXPECT_GT(front->framesNotHeard(), 0u);  // the faster rates were tried and not heard

    // Two stop bits reach the port as well: the terminal at one stop bit no longer hears.
    ASSERT_NE(api().SetupEx(&ctx, test::kCom, '8', '2', 'N'), 0);
    EXPECT_EQ(test::versionOf(api(), &ctx, 'B'), "");
    EXPECT_EQ(lastRateSet(), "19200 8N2");
}

// Bytes the telnet framing must carry untouched: every value, runs of 0xFF, and what would be
// commands (IAC SB ..., IAC DO ...) if an IAC went out undoubled.
sim::Bytes TelnetHostileBytes(size_t n) {
    sim::Bytes b(n);
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = uint8_t(x >> 16);
    }
    const uint8_t traps[] = {0xff, 0xff, 0xff, 0xfa, 0x2c, 0x01, 0xff, 0xf0, 0xff, 0xfd, 0x00, '\r', 0x00, '\r', '\n'};
    for (size_t at = 0; at + sizeof traps < n; at += 97) std::memcpy(b.data() + at, traps, sizeof traps);
    return b;
}

TEST_F(ThroughTerminalServer, CopiesBothWaysArriveBitExact) {
    options.rate = sim::LineRate{57600, 1, 'N'};
    startServer();
    ASSERT_TRUE(open('A')) << server.logText();
    const sim::Bytes data = TelnetHostileBytes(4 * 1024);
    const char name[] = "SERVER.DAT";
    ASSERT_EQ(api().ESC_L(&ctx, 'B', name, uint8_t(sizeof name - 1)), TARVEX_ACK);
    for (size_t at = 0; at < data.size();) {
        uint8_t block[TARVEX_MAX_BLOCK];
        uint8_t len = uint8_t(std::min<size_t>(sizeof block, data.size() - at));
        std::memcpy(block, data.data() + at, len);
        ASSERT_EQ(api().ESC_Y(&ctx, 'B', block, &len), TARVEX_ACK) << "at " << at;
        at += len;
    }
    ASSERT_EQ(api().ESC_Z(&ctx, 'B'), TARVEX_ACK);
    sim::Bytes stored;
    line.inspect('B', [&](const sim::Terminal& t) {
        for (const auto& [n, f] : t.files)
            if (n == name) stored = f.data;
    });
    EXPECT_TRUE(stored == data) << "stored " << stored.size() << " of " << data.size();

    ASSERT_EQ(api().ESC_U(&ctx, 'B', name, uint8_t(sizeof name - 1)), TARVEX_ACK);
    sim::Bytes back;
    for (int blocks = 0; blocks < 200; ++blocks) {
        uint8_t block[255];
        uint8_t len = 0;
        const int r = api().ESC_Y(&ctx, 'B', block, &len);
        ASSERT_TRUE(r == TARVEX_OK || r == TARVEX_EOF) << r;
        if (r == TARVEX_EOF) break;
        back.insert(back.end(), block, block + len);
        api().ACK(&ctx, 'B');
    }
    api().ESC_Z(&ctx, 'B');
    EXPECT_TRUE(back == data) << "read " << back.size() << " of " << data.size();
    EXPECT_EQ(front->framesNotHeard(), 0u);
}

// Ten thousand records, each with bytes the framing must not take for commands, reach the PC
// once each and in order; the terminal has none left.
TEST_F(ThroughTerminalServer, TenThousandRecordsArriveOnceEachInOrder) {
    constexpr int kRecords = 10000;
    options.rate = sim::LineRate{57600, 1, 'N'};
    line.edit('C', [](sim::Terminal& t) {
        t.records.clear();
        for (int i = 0; i < kRecords; ++i) {
            char rec[32];
            const int n = std::snprintf(rec, sizeof rec, "%05d\xff\xff,IN\r", i);
            t.queueRecord(std::string_view(rec, size_t(n)));
        }
    });
    startServer();
    ASSERT_TRUE(open('A')) << server.logText();
    std::vector<int> got;
    int status = TARVEX_OK;
    for (int guard = 0; guard < kRecords + 10; ++guard) {
        uint8_t rec[255];
        uint8_t len = sizeof rec;
        status = api().POLL(&ctx, 'C', rec, &len);
        if (status != TARVEX_OK) break;
        ASSERT_EQ(len, 11) << "record " << got.size();
        ASSERT_EQ(rec[5], 0xff);
        ASSERT_EQ(rec[6], 0xff);
        got.push_back(std::atoi(reinterpret_cast<const char*>(rec)));
        ASSERT_EQ(api().ACK(&ctx, 'C'), TARVEX_ACK);
    }
    EXPECT_EQ(status, TARVEX_EOT);
    ASSERT_EQ(got.size(), size_t(kRecords));
    for (int i = 0; i < kRecords; ++i) ASSERT_EQ(got[size_t(i)], i);
    size_t left = 1;
    line.inspect('C', [&](const sim::Terminal& t) { left = t.records.size(); });
    EXPECT_EQ(left, 0u);
}

// A Hayes modem on the server's port: the dialogue, a call and a terminal through it, and the
// hang-up, as on a port of this computer.
TEST_F(ThroughTerminalServer, TheModemOnTheServersPortDialsAndHangsUp) {
    options.modem = true;
    options.modemOptions.dialTime = std::chrono::milliseconds(300);
    startServer();
    ASSERT_TRUE(open('A')) << server.logText();
    std::vector<std::string> shown;
    struct Show {  // the library's calling convention (a lambda has the compiler's own)
        static void TARVEX_CALL line(void* t, const char* s) { static_cast<std::vector<std::string>*>(t)->push_back(s); }
    };
    TarvexDisplay display{&Show::line, &shown};
    char reply[512] = {};
    ASSERT_NE(api().ModemInit(&ctx, 5000, &display, reply, sizeof reply, "ATE1V1X4Q0&C1&D2 S7=255 S0=0 S12=5"), 0);
    EXPECT_STREQ(reply, "OK");
    ASSERT_NE(api().ModemDial(&ctx, 60000, &display, reply, sizeof reply, "ATDT", "5551234"), 0);
    EXPECT_STREQ(reply, "CONNECT 57600");
    int st = 0;
    EXPECT_EQ(test::versionOf(api(), &ctx, 'B', &st).rfind("KV450", 0), 0u) << "status " << st;
    ASSERT_NE(api().ModemHangUp(&ctx, 60000, &display, reply, sizeof reply, "~+++~ATH0"), 0);
    EXPECT_STREQ(reply, "OK");
    test::versionOf(api(), &ctx, 'B', &st);
    EXPECT_EQ(st, TARVEX_TIMEOUT) << "the call is down";
    EXPECT_NE(std::find(shown.begin(), shown.end(), "ATDT5551234"), shown.end());
}

TEST_F(ThroughTerminalServer, ATerminalServerThatIsNotThereIsALineNotReached) {
    startServer();
    server.stop();
    ASSERT_NE(api().SetupEx(&ctx, test::kCom, '7', '1', 'N'), 0);
    EXPECT_EQ(api().Connect(&ctx), 0);
    char why[256] = {};
    EXPECT_EQ(api().LastError(&ctx, why, sizeof why), TARVEX_REASON_LINE);
    EXPECT_EQ(std::string(why).rfind("COM7 " + server.portMapEntry() + ": connect: ", 0), 0u) << why;
}

}  // namespace
