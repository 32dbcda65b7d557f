// Every terminal call against the simulated demo line over TCP loopback, with the answers the
// host and the plug-ins rely on.
#include "sim_fixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace tarvex::sim;

namespace {
std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }
}  // namespace

TEST_F(SimLineTest, VersionTextsOfEveryModelAndTheRoomRule) {
    start();
    const struct {
        char letter;
        const char* text;
    } cases[] = {{'A', "KV410 V1.20"}, {'B', "KV450 V2.10"}, {'C', "KV480 V1.05"}, {'D', "HN700 V3.02"}, {'E', "HN800 V1.00"}};
    for (const auto& c : cases) {
        char buf[TARVEX_TEXT_ROOM];
        std::memset(buf, 'x', sizeof buf);
        uint8_t len = 255;
        ASSERT_EQ(Tarvex_GetVersion(&ctx, c.letter, buf, &len), TARVEX_OK) << c.letter;
        EXPECT_EQ(std::string(buf, len), c.text);
        EXPECT_EQ(buf[len], 0) << "zero-terminated when room allows";
    }
    // Exactly the room: no terminating zero, nothing written past it.
    char exact[12];
    std::memset(exact, '#', sizeof exact);
    uint8_t len = 11;
    EXPECT_EQ(Tarvex_GetVersion(&ctx, 'B', exact, &len), TARVEX_OK);
    EXPECT_EQ(len, 11);
    EXPECT_EQ(exact[11], '#');
    // Too little room: LENGTH and the buffer untouched.
    char small[8];
    std::memset(small, '#', sizeof small);
    len = 5;
    EXPECT_EQ(Tarvex_GetVersion(&ctx, 'B', small, &len), TARVEX_LENGTH);
    EXPECT_EQ(small[0], '#');
    // No terminal at F: no answer within the timeout, and the line stays open.
    int status = 0;
    version('F', &status);
    EXPECT_EQ(status, TARVEX_TIMEOUT);
    EXPECT_NE(ctx.lineOpen, 0);
    const int32_t pause = ctx.ackPause;  // a packed field: read it by value
    EXPECT_EQ(pause, 0) << "no acknowledge pause on TCP/IP";
    EXPECT_EQ(version('B'), "KV450 V2.10") << "the line recovers after a silent address";
}

TEST_F(SimLineTest, PresenceProbes) {
    start();
    EXPECT_EQ(Tarvex_BELL(&ctx, 'A'), TARVEX_OK);
    EXPECT_EQ(Tarvex_ACK(&ctx, 'A'), TARVEX_ACK);
    char buf[4] = {'C', 0, 0, 0};
    uint8_t len = 1;
    EXPECT_EQ(Tarvex_ESC_9(&ctx, 'C', buf, &len), TARVEX_OK);
    EXPECT_EQ(len, 1);
    EXPECT_EQ(buf[0], 'C');
    EXPECT_EQ(Tarvex_BELL(&ctx, '?'), TARVEX_ERROR) << "no such address letter";
}

TEST_F(SimLineTest, FileListAndInformation) {
    start();
    TarvexSearch search{};
    char name[TARVEX_TEXT_ROOM];
    uint8_t len = 0;
    std::vector<std::string> names;
    int r = Tarvex_FindFirst(&ctx, 'B', &search, name, &len);
    while (r == TARVEX_OK && len != 0) {
        names.emplace_back(name, len);
        r = Tarvex_FindNext(&ctx, 'B', &search, name, &len);
    }
    EXPECT_EQ(r, TARVEX_OK);
    EXPECT_EQ(names, (std::vector<std::string>{"CLOCK.EXE", "EMPLOYEE.TXT", "LOG.DAT", "SHIFTS.DAT"}));

    std::string text;
    EXPECT_EQ(info('B', "SHIFTS.DAT", &text), TARVEX_YES);
    EXPECT_EQ(text, "2048");
    EXPECT_EQ(info('B', "shifts.dat", &text), TARVEX_YES) << "names without regard to case";
    EXPECT_EQ(info('B', "LOG.DAT", &text), TARVEX_USE);
    EXPECT_EQ(text, "700");
    EXPECT_EQ(info('B', "NONE.TXT", &text), TARVEX_NO);

    // A terminal without files answers the end at once.
    len = 7;
    EXPECT_EQ(Tarvex_FindFirst(&ctx, 'A', &search, name, &len), TARVEX_OK);
    EXPECT_EQ(len, 0);
}

TEST_F(SimLineTest, EraseRunAndReset) {
    start();
    EXPECT_EQ(Tarvex_ESC_E(&ctx, 'B', "LOG.DAT", 7), TARVEX_USE);
    EXPECT_EQ(Tarvex_ESC_E(&ctx, 'B', "SHIFTS.DAT", 10), TARVEX_YES);
    EXPECT_EQ(Tarvex_ACK(&ctx, 'B'), TARVEX_ACK);
    EXPECT_EQ(Tarvex_ESC_E(&ctx, 'B', "SHIFTS.DAT", 10), TARVEX_NO);
    EXPECT_FALSE(line.terminal('B')->hasFile("SHIFTS.DAT"));

    EXPECT_EQ(Tarvex_ESC_X(&ctx, 'B', "CLOCK", 5), TARVEX_YES);
    EXPECT_EQ(Tarvex_ESC_X(&ctx, 'B', "Terminal", 8), TARVEX_YES);
    EXPECT_EQ(Tarvex_ESC_X(&ctx, 'B', "NOSUCH", 6), TARVEX_NO) << "run names that do not exist are refused";
    line.inspect('B', [](const Terminal& t) { EXPECT_EQ(t.runs, (std::vector<std::string>{"CLOCK", "Terminal"})); });

    EXPECT_EQ(Tarvex_ESC_A(&ctx, 'C'), TARVEX_ACK);
    line.inspect('C', [](const Terminal& t) { EXPECT_EQ(t.resets, 1); });
}

TEST_F(SimLineTest, SpaceClockParametersAndSettings) {
    start();
    char buf[TARVEX_TEXT_ROOM];
    uint8_t len = 255;
    ASSERT_EQ(Tarvex_ESC_G(&ctx, 'B', buf, &len), TARVEX_OK);
    ASSERT_EQ(len % 3, 0);
    const int f = len / 3;
    const uint32_t freeKb = uint32_t(std::stoul(std::string(buf + 2 * f, size_t(f))));
    EXPECT_EQ(freeKb, line.terminal('B')->freeKb());
    EXPECT_EQ(freeKb, 512u - 2 - 9 - 1 - 1);

    EXPECT_EQ(Tarvex_ESC_M(&ctx, 'A', "20060309140507"), TARVEX_YES);
    EXPECT_EQ(line.terminal('A')->clock().substr(0, 10), "2006030914");
    EXPECT_EQ(Tarvex_ESC_M(&ctx, 'A', "20060230140507"), TARVEX_NAK) << "30 February";

    const uint8_t nine[] = {'7', '1', '8', 'N', 'M', 'B', '0', '4', 'C'};
    EXPECT_EQ(Tarvex_ESC_C(&ctx, 'B', nine, 9), TARVEX_YES);
    EXPECT_TRUE(line.terminal('B')->parameterPacket.empty()) << "taken on the ACK";
    Tarvex_ACK(&ctx, 'B');
    EXPECT_EQ(version('B'), "KV450 V2.10");
    EXPECT_EQ(line.terminal('B')->parameterPacket, std::vector<uint8_t>(nine, nine + 9));
    const uint8_t ten[] = {'7', '1', '8', 'N', 'C', 'M', 'E', '0', '0', '4'};
    EXPECT_EQ(Tarvex_ESC_C(&ctx, 'E', ten, 10), TARVEX_YES);
    EXPECT_EQ(Tarvex_ESC_C(&ctx, 'E', nine, 9), TARVEX_NAK) << "an HN800 takes the 10-byte form";

    const struct {
        char letter;
        const char* record;
        int answer;
    } settings[] = {{'A', "ABNN3N00", TARVEX_YES}, {'A', "ABNN8N00", TARVEX_NAK}, {'B', "NBNNN9", TARVEX_YES},
                    {'B', "ABNNN9", TARVEX_NAK},   {'C', "ABNNN9", TARVEX_YES}, {'C', "PMNNK0", TARVEX_YES},
                    {'D', "NBNNN9", TARVEX_NAK}};
    for (const auto& s : settings) {
        EXPECT_EQ(Tarvex_ESC_V(&ctx, s.letter, reinterpret_cast<const uint8_t*>(s.record), uint8_t(strlen(s.record))),
                  s.answer)
            << s.letter << " " << s.record;
    }
    EXPECT_EQ(line.terminal('C')->settings, bytesOf("PMNNK0"));
}

TEST_F(SimLineTest, ModelMessages) {
    start();
    // KV410 record structure: "?", ",", CR, "A" (one field), name, size 12 + 64, type ASCII.
    uint8_t structure[512] = {'?', ',', 13, 'A', '?', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 12 + 64, '0'};
    uint8_t len = 14;
    EXPECT_EQ(Tarvex_DBG(&ctx, 'A', structure, &len), TARVEX_ACK);
    EXPECT_EQ(line.terminal('A')->recordStructure.size(), 13u);
    len = 13;
    EXPECT_EQ(Tarvex_DBG(&ctx, 'A', structure, &len), TARVEX_NAK);

    uint8_t ups[512] = {'F'};
    len = 1;
    EXPECT_EQ(Tarvex_DBG(&ctx, 'B', ups, &len), TARVEX_ACK);
    EXPECT_TRUE(line.terminal('B')->upsOff);
    len = 1;
    EXPECT_EQ(Tarvex_DBG(&ctx, 'C', ups, &len), TARVEX_NAK) << "a KV480 has no UPS battery";

    uint8_t key[19] = {'F', '2', '0' + 5, 'H', 'E', 'L', 'L', 'O'};
    std::memset(key + 8, ' ', 10);
    len = 18;
    EXPECT_EQ(Tarvex_DBG(&ctx, 'D', key, &len), TARVEX_YES);
    EXPECT_EQ(line.terminal('D')->functionKeys[1], "HELLO");
}

TEST_F(SimLineTest, DownloadAndUploadBlockByBlock) {
    start();
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 3);
    ASSERT_EQ(Tarvex_ESC_L(&ctx, 'B', "NEW.BIN", 7), TARVEX_ACK);
    Tarvex_ACK(&ctx, 'B');
    EXPECT_EQ(info('B', "NEW.BIN"), TARVEX_USE) << "in use while it is written";
    for (size_t at = 0; at < data.size(); at += 120) {
        uint8_t block[255];
        uint8_t n = uint8_t(std::min<size_t>(120, data.size() - at));
        std::memcpy(block, data.data() + at, n);
        ASSERT_EQ(Tarvex_ESC_Y(&ctx, 'B', block, &n), TARVEX_ACK);
    }
    ASSERT_EQ(Tarvex_ESC_Z(&ctx, 'B'), TARVEX_ACK);
    std::string size;
    EXPECT_EQ(info('B', "NEW.BIN", &size), TARVEX_YES);
    EXPECT_EQ(size, "1000");
    EXPECT_EQ(terminalFile('B', "NEW.BIN"), data);

    ASSERT_EQ(Tarvex_ESC_U(&ctx, 'B', "NEW.BIN", 7), TARVEX_ACK);
    Tarvex_ACK(&ctx, 'B');
    std::vector<uint8_t> got;
    for (int guard = 0; guard < 100; ++guard) {
        uint8_t block[255];
        uint8_t n = 0;
        const int r = Tarvex_ESC_Y(&ctx, 'B', block, &n);
        if (r == TARVEX_OK) got.insert(got.end(), block, block + n);
        if (r == TARVEX_OK || r == TARVEX_EOF) Tarvex_ACK(&ctx, 'B');
        if (r == TARVEX_EOF) break;
        ASSERT_EQ(r, TARVEX_OK);
    }
    EXPECT_EQ(got, data);
    EXPECT_EQ(Tarvex_ESC_L(&ctx, 'A', "X.TXT", 5), TARVEX_NAK) << "a KV410 takes no files";
    EXPECT_EQ(Tarvex_ESC_U(&ctx, 'B', "NONE", 4), TARVEX_NO);
    EXPECT_EQ(Tarvex_ESC_L(&ctx, 'B', "LOG.DAT", 7), TARVEX_USE);
}

TEST_F(SimLineTest, ABlockAskedAgainWithoutAckIsTheSameBlock) {
    start();
    ASSERT_EQ(Tarvex_ESC_U(&ctx, 'B', "SHIFTS.DAT", 10), TARVEX_ACK);
    uint8_t first[255], again[255];
    uint8_t n1 = 0, n2 = 0;
    ASSERT_EQ(Tarvex_ESC_Y(&ctx, 'B', first, &n1), TARVEX_OK);
    ASSERT_EQ(Tarvex_ESC_Y(&ctx, 'B', again, &n2), TARVEX_OK) << "no ACK: asked again";
    ASSERT_EQ(n1, n2);
    EXPECT_EQ(std::memcmp(first, again, n1), 0);
    Tarvex_ACK(&ctx, 'B');
    ASSERT_EQ(Tarvex_ESC_Y(&ctx, 'B', again, &n2), TARVEX_OK);
    EXPECT_EQ(terminalFile('B', "SHIFTS.DAT")[n1], again[0]) << "after the ACK the next block follows";
}

TEST_F(SimLineTest, PollingHandsOutEachRecordUntilItsAck) {
    start();
    uint8_t rec[255];
    uint8_t len = 255;
    ASSERT_EQ(Tarvex_POLL(&ctx, 'C', rec, &len), TARVEX_OK);
    const std::string first(reinterpret_cast<char*>(rec), len);
    EXPECT_EQ(first, "C0001,20240105,101500,DOOR 2\r\n");
    len = 255;
    ASSERT_EQ(Tarvex_POLL(&ctx, 'C', rec, &len), TARVEX_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rec), len), first) << "not acknowledged: it comes again";
    Tarvex_NAK(&ctx, 'C');
    len = 255;
    ASSERT_EQ(Tarvex_POLL(&ctx, 'C', rec, &len), TARVEX_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(rec), len), first) << "rejected: the terminal keeps it";
    Tarvex_ACK(&ctx, 'C');

    len = 10;
    EXPECT_EQ(Tarvex_POLL(&ctx, 'C', rec, &len), TARVEX_LENGTH) << "a record longer than the room";
    int records = 1;
    for (;;) {
        len = 255;
        const int r = Tarvex_POLL(&ctx, 'C', rec, &len);
        Tarvex_ACK(&ctx, 'C');
        if (r == TARVEX_EOT) break;
        ASSERT_EQ(r, TARVEX_OK);
        ++records;
    }
    EXPECT_EQ(records, 8);
    line.inspect('C', [](const Terminal& t) {
        EXPECT_TRUE(t.records.empty());
        EXPECT_EQ(t.recordsDelivered, 8u);
    });
}

TEST_F(SimLineTest, AcknowledgementsTakenBackAreNotToldWhenTheLineCloses) {
    start();
    uint8_t rec[255];
    // Two records of one answer taken (no request since), then the line closed: with the
    // acknowledgements taken back the terminal keeps both; without, closing tells it of them.
    struct Case {
        bool forget;
        uint64_t delivered;
        const char* what;
    } cases[] = {{true, 0, "taken back"}, {false, 2, "told when the line closes"}};
    for (const Case& c : cases) {
        if (!ctx.lineOpen) {
            ASSERT_NE(Tarvex_Connect(&ctx), 0);
        }
        for (int i = 0; i < 2; ++i) {
            uint8_t len = 255;
            ASSERT_EQ(Tarvex_POLL(&ctx, 'C', rec, &len), TARVEX_OK);
            if (i == 0) {
                EXPECT_EQ(std::string(reinterpret_cast<char*>(rec), len), "C0001,20240105,101500,DOOR 2\r\n")
                    << "the terminal's oldest: " << c.what;
            }
            uint16_t left = 0;
            ASSERT_EQ(Tarvex_RecordsLeft(&ctx, 'C', &left), TARVEX_OK);
            ASSERT_GT(left, 0) << "both records of one answer";
            Tarvex_ACK(&ctx, 'C');
        }
        if (c.forget) {
            EXPECT_EQ(Tarvex_ForgetAck(&ctx, 'C'), TARVEX_OK);
        }
        Tarvex_Disconnect(&ctx);
        // The simulator takes the last frame on its own thread. It takes a new connection only
        // once it has read the last one up to its close: an answer on the next connection means
        // that frame, if there was one, has been handled.
        ASSERT_NE(Tarvex_Connect(&ctx), 0);
        EXPECT_EQ(version('A'), "KV410 V1.20");
        uint64_t delivered = 0;
        line.inspect('C', [&](const Terminal& t) { delivered = t.recordsDelivered; });
        EXPECT_EQ(delivered, c.delivered) << c.what;
    }
}

TEST_F(SimLineTest, HandheldTakesItsApplicationInformationThenInstalls) {
    line.add('D', Model::HN700).applicationTakeMs = 1000;
    start("1", false);
    const std::string infoText = "12000, 3000";
    ASSERT_EQ(Tarvex_ESC_L(&ctx, 'D', "MAIN.___", 8), TARVEX_ACK);
    uint8_t block[255];
    std::memcpy(block, infoText.data(), infoText.size());
    uint8_t n = uint8_t(infoText.size());
    ASSERT_EQ(Tarvex_ESC_Y(&ctx, 'D', block, &n), TARVEX_ACK);
    // Timed from before the close is sent: the terminal counts its second from when it heard the
    // close, which is later, however late its thread or this one runs.
    const auto closed = std::chrono::steady_clock::now();
    ASSERT_EQ(Tarvex_ESC_Z(&ctx, 'D'), TARVEX_ACK);
    EXPECT_EQ(info('D', "MAIN.___"), TARVEX_USE) << "being taken";
    // Asked every 100 ms, as a caller would, until the terminal has taken it.
    int r = TARVEX_USE;
    while (r == TARVEX_USE && std::chrono::steady_clock::now() - closed < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        r = info('D', "MAIN.___");
    }
    EXPECT_EQ(r, TARVEX_YES);
    EXPECT_GE(std::chrono::steady_clock::now() - closed, std::chrono::milliseconds(1000));

    const Bytes image = makeApplicationImage(12000, 3000, "STOCK");
    ASSERT_EQ(Tarvex_ESC_L(&ctx, 'D', "MAIN.EXE", 8), TARVEX_ACK);
    for (size_t at = 0; at < image.size(); at += 120) {
        n = uint8_t(std::min<size_t>(120, image.size() - at));
        std::memcpy(block, image.data() + at, n);
        ASSERT_EQ(Tarvex_ESC_Y(&ctx, 'D', block, &n), TARVEX_ACK);
    }
    ASSERT_EQ(Tarvex_ESC_Z(&ctx, 'D'), TARVEX_ACK);
    EXPECT_EQ(info('D', "MAIN.___"), TARVEX_NO) << "installed: the information file is gone";
    EXPECT_EQ(info('D', "MAIN.EXE"), TARVEX_YES);
    EXPECT_EQ(terminalFile('D', "MAIN.EXE"), image);
}

TEST_F(SimLineTest, BackgroundTransferOfTheVornaFormat) {
    start();
    const Bytes original = terminalFile('D', "VORNA.TAB");
    ASSERT_GT(original.size(), 1056u);
    std::vector<uint8_t> buffer(1152, 0xEE);
    TarvexBulk bulk{buffer.data(), 1152, 0};
    ASSERT_EQ(Tarvex_UpLoadEx(&ctx, 'D', 8000, 1, "VORNA.TAB", 2, &bulk), 1);
    int32_t count = 0;
    int r = 0;
    for (int i = 0; i < 400 && (r = Tarvex_StLoad(&ctx, 0, nullptr, &count)) < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The buffer full is not the end of a longer file: the answer says it goes on.
    EXPECT_EQ(Tarvex_StLoad(&ctx, 1, nullptr, &count), TARVEX_LENGTH);
    EXPECT_EQ(Tarvex_Delay(&ctx, 0), 1);
    EXPECT_EQ(count, 1152);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), original.begin()));

    // Erase and write the format block back: an empty data file.
    ASSERT_EQ(Tarvex_ESC_E(&ctx, 'D', "VORNA.TAB", 9), TARVEX_YES);
    Tarvex_ACK(&ctx, 'D');
    TarvexBulk back{buffer.data(), 1056, 0};
    // The terminal is held still (the line answers only under its lock) so that the transfer
    // cannot be over before the question is asked.
    line.edit('D', [&](tarvex::sim::Terminal&) {
        ASSERT_EQ(Tarvex_DnLoadEx(&ctx, 'D', 8000, 1, "VORNA.TAB", 2, &back), 1);
        EXPECT_EQ(Tarvex_BELL(&ctx, 'D'), TARVEX_ERROR) << "the line belongs to the transfer meanwhile";
    });
    EXPECT_EQ(Tarvex_StLoad(&ctx, 1, &count, nullptr), TARVEX_EOT);
    Tarvex_Delay(&ctx, 0);
    EXPECT_EQ(count, 1056);
    EXPECT_EQ(terminalFile('D', "VORNA.TAB"), Bytes(original.begin(), original.begin() + 1056));
    EXPECT_EQ(Tarvex_BELL(&ctx, 'D'), TARVEX_OK);

    // A transfer that does not start counts nothing, whatever came before.
    EXPECT_EQ(Tarvex_UpLoadEx(&ctx, 'D', 8000, 1, "VORNA.TAB", 2, nullptr), 0);
    count = 77;  // the write above sent 1056 bytes
    EXPECT_EQ(Tarvex_StLoad(&ctx, 1, &count, nullptr), TARVEX_ERROR);
    EXPECT_EQ(count, 0);
    Tarvex_Delay(&ctx, 0);

    // An absent file ends at once, below 1056 bytes.
    TarvexBulk none{buffer.data(), 1152, 0};
    ASSERT_EQ(Tarvex_UpLoadEx(&ctx, 'B', 8000, 1, "VORNA.TAB", 2, &none), 1);
    EXPECT_GE(Tarvex_StLoad(&ctx, 1, nullptr, &count), 2);
    Tarvex_Delay(&ctx, 0);
    EXPECT_EQ(count, 0);
}

TEST_F(SimLineTest, BackgroundReadTellsAFileThatFitsFromOneThatGoesOn) {
    // 480 bytes: two whole blocks. A buffer of exactly that size is the whole file; one byte
    // less, or a block that ends inside the buffer's last byte, is a file beyond the buffer.
    start();
    const Bytes data(480, 0x5A);
    line.edit('D', [&](tarvex::sim::Terminal& t) { t.putFile("FIT.DAT", data); });
    const struct {
        int32_t room;
        int result;
    } cases[] = {{480, TARVEX_EOT}, {481, TARVEX_EOT}, {479, TARVEX_LENGTH}, {240, TARVEX_LENGTH}};
    for (const auto& c : cases) {
        std::vector<uint8_t> buffer(static_cast<size_t>(c.room), 0);
        TarvexBulk bulk{buffer.data(), c.room, 0};
        ASSERT_EQ(Tarvex_UpLoadEx(&ctx, 'D', 8000, 1, "FIT.DAT", 2, &bulk), 1);
        int32_t count = 0;
        EXPECT_EQ(Tarvex_StLoad(&ctx, 1, nullptr, &count), c.result) << c.room;
        Tarvex_Delay(&ctx, 0);
        EXPECT_EQ(count, std::min<int32_t>(c.room, 480)) << c.room;
    }
}

TEST_F(SimLineTest, DelayExSetsTheTransferTimeout) {
    start();
    int32_t holder = 7500;
    EXPECT_NE(Tarvex_DelayEx(&ctx, &holder), 0);
    holder = 0;
    EXPECT_NE(Tarvex_DelayEx(&ctx, &holder), 0);
    EXPECT_EQ(Tarvex_DelayEx(&ctx, nullptr), 0);
}

TEST_F(SimLineTest, ClosedAndBrokenLines) {
    start();
    EXPECT_NE(Tarvex_Disconnect(&ctx), 0);
    EXPECT_EQ(ctx.lineOpen, 0);
    EXPECT_EQ(Tarvex_BELL(&ctx, 'A'), TARVEX_TIMEOUT);
    ASSERT_NE(Tarvex_Connect(&ctx), 0) << "a new connection once the last closed";
    EXPECT_EQ(version('A'), "KV410 V1.20");

    // The peer goes away: the call times out and the line is no longer open.
    server->dropConnection();
    int status = 0;
    version('A', &status);
    EXPECT_EQ(status, TARVEX_TIMEOUT);
    EXPECT_EQ(ctx.lineOpen, 0);

    TarvexContext fresh{};
    EXPECT_EQ(Tarvex_BELL(&fresh, 'A'), TARVEX_ERROR) << "a context never initialised";
    EXPECT_EQ(Tarvex_Connect(&fresh), 0);
    ASSERT_NE(Tarvex_Init(&fresh), 0);
    EXPECT_EQ(Tarvex_Connect(&fresh), 0) << "no line chosen";
    EXPECT_EQ(Tarvex_TcpIp(&fresh, "127.0.0.1", "0", "1"), 0);
    EXPECT_EQ(Tarvex_TcpIp(&fresh, "127.0.0.1", "70000", "1"), 0);
    EXPECT_EQ(Tarvex_TcpIp(&fresh, "", "3001", "1"), 0);
    Tarvex_Done(&fresh);
}

TEST(LinkConnect, RefusedPortFailsAtConnect) {
    TarvexContext ctx{};
    ASSERT_NE(Tarvex_Init(&ctx), 0);
    Line empty;
    Server probe(empty);  // find a free port, then free it again
    const int port = probe.startTcp(0);
    probe.stop();
    ASSERT_NE(Tarvex_TcpIp(&ctx, "127.0.0.1", std::to_string(port).c_str(), "1"), 0);
    EXPECT_EQ(Tarvex_Connect(&ctx), 0);
    EXPECT_EQ(ctx.lineOpen, 0);
    Tarvex_Done(&ctx);
}

TEST(LinkThreads, TwoContextsOnTwoThreadsAreIndependent) {
    // Each thread has its own line, context and records; nothing of one may reach the other.
    auto run = [](char tag, std::vector<std::string>* got, bool* ok) {
        Line line;
        Terminal& t = line.add('B', Model::KV450);
        for (int i = 0; i < 500; ++i) t.queueRecord(std::string(1, tag) + std::to_string(i));
        Server server(line);
        const int port = server.startTcp(0);
        TarvexContext ctx{};
        *ok = port > 0 && Tarvex_Init(&ctx) && Tarvex_TcpIp(&ctx, "127.0.0.1", std::to_string(port).c_str(), "1") &&
              Tarvex_Connect(&ctx);
        for (;;) {
            uint8_t rec[255];
            uint8_t len = 255;
            const int r = Tarvex_POLL(&ctx, 'B', rec, &len);
            if (r != TARVEX_OK) break;
            got->emplace_back(reinterpret_cast<char*>(rec), len);
            Tarvex_ACK(&ctx, 'B');
        }
        Tarvex_Done(&ctx);
        server.stop();
    };
    std::vector<std::string> a, b;
    bool okA = false, okB = false;
    std::thread ta(run, 'a', &a, &okA), tb(run, 'b', &b, &okB);
    ta.join();
    tb.join();
    ASSERT_TRUE(okA && okB);
    ASSERT_EQ(a.size(), 500u);
    ASSERT_EQ(b.size(), 500u);
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(a[size_t(i)], "a" + std::to_string(i));
        EXPECT_EQ(b[size_t(i)], "b" + std::to_string(i));
    }
}

TEST_F(SimLineTest, RecordsComeInBatchesAndLeaveOnlyWhenAcknowledged) {
    Terminal& b = line.add('B', Model::KV450);
    for (int i = 1; i <= 30; ++i) b.queueRecord("r" + std::to_string(i) + "\r\n");
    start("1", false);
    auto poll = [&](std::string* text) {
        uint8_t rec[255];
        uint8_t len = 255;
        const int r = Tarvex_POLL(&ctx, 'B', rec, &len);
        if (text) *text = r == TARVEX_OK ? std::string(reinterpret_cast<char*>(rec), len) : std::string();
        return r;
    };
    auto queued = [&] {
        size_t n = 0;
        line.inspect('B', [&](const Terminal& t) { n = t.records.size(); });
        return n;
    };
    std::string text;
    for (int i = 1; i <= 5; ++i) {
        ASSERT_EQ(poll(&text), TARVEX_OK);
        EXPECT_EQ(text, "r" + std::to_string(i) + "\r\n");
        Tarvex_ACK(&ctx, 'B');
    }
    EXPECT_EQ(line.stats().framesIn, 1u) << "five records, one poll on the line";
    EXPECT_EQ(queued(), 30u) << "the terminal learns of the ACKs with the next request";
    EXPECT_EQ(version('B'), "KV450 V2.10");
    EXPECT_EQ(queued(), 25u);

    ASSERT_EQ(poll(&text), TARVEX_OK);
    EXPECT_EQ(text, "r6\r\n");
    Tarvex_NAK(&ctx, 'B');
    ASSERT_EQ(poll(&text), TARVEX_OK);
    EXPECT_EQ(text, "r6\r\n") << "rejected: it comes again";
    Tarvex_ACK(&ctx, 'B');
    ASSERT_EQ(poll(&text), TARVEX_OK);
    EXPECT_EQ(text, "r7\r\n");
    Tarvex_ACK(&ctx, 'B');
    Tarvex_Disconnect(&ctx);
    // The last word went out as the line closed; give the simulator its moment to read it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (queued() != 23u && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(queued(), 23u) << "closing the line tells the terminal what the caller has";
}

TEST(LinkConnect, AnUnreachableAddressFailsWithinTheTimeout) {
    TarvexContext ctx{};
    ASSERT_NE(Tarvex_Init(&ctx), 0);
    // A documentation address (TEST-NET-1): nothing answers there.
    ASSERT_NE(Tarvex_TcpIp(&ctx, "192.0.2.1", "3001", "1"), 0);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Tarvex_Connect(&ctx), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_EQ(ctx.lineOpen, 0);
    Tarvex_Done(&ctx);
}

// A call on a context that another thread is inside a call on is refused at once with a status,
// sends nothing and leaves the line as it is: a terminal call answers TARVEX_ERROR, a set-up call
// 0. Once the first call is over the context takes calls from any thread again.
TEST_F(SimLineTest, ACallOnAContextBusyInAnotherThreadIsRefused) {
    // A budget of 30 s: the first call waits for its answer however long the cases below take.
    start("30");
    // The simulator's thread is held inside the first request it hears (its log runs under the
    // line's lock) until every case has run: the first call cannot end meanwhile, however slow
    // this thread is, and a refused call that waited for it instead would not come back.
    std::mutex held;
    std::condition_variable changed;
    bool heard = false, release = false;
    std::vector<std::string> requests;
    line.setLog([&](const std::string& l) {
        std::unique_lock<std::mutex> lock(held);
        requests.push_back(l);
        if (heard || l.rfind(" > ", 0) != 0) return;
        heard = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    std::atomic<int> first{0};
    std::atomic<bool> firstOver{false};
    std::thread caller([&] {
        char buf[TARVEX_TEXT_ROOM];
        uint8_t len = 255;
        first = Tarvex_GetVersion(&ctx, 'B', buf, &len);
        firstOver = true;
    });
    auto letGo = [&] {
        {
            std::lock_guard<std::mutex> lock(held);
            release = true;
        }
        changed.notify_all();
        caller.join();
    };
    // Wait until the first call's request is on the line.
    bool onTheLine = false;
    {
        std::unique_lock<std::mutex> lock(held);
        onTheLine = changed.wait_for(lock, std::chrono::seconds(30), [&] { return heard; });
    }
    if (!onTheLine) {
        letGo();
        FAIL() << "the first call's request never reached the line";
    }
    const struct {
        const char* call;
        std::function<int()> run;
        int refused;
    } cases[] = {
        {"Tarvex_GetVersion", [&] { char b[TARVEX_TEXT_ROOM]; uint8_t l = 255; return Tarvex_GetVersion(&ctx, 'A', b, &l); }, TARVEX_ERROR},
        {"Tarvex_ACK", [&] { return Tarvex_ACK(&ctx, 'C'); }, TARVEX_ERROR},
        {"Tarvex_Disconnect", [&] { return Tarvex_Disconnect(&ctx); }, 0},
        {"Tarvex_Connect", [&] { return Tarvex_Connect(&ctx); }, 0},
        {"Tarvex_DelayEx", [&] { int32_t v = 100; return Tarvex_DelayEx(&ctx, &v); }, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.run(), c.refused) << c.call;
        EXPECT_FALSE(firstOver.load()) << c.call << " waited for the first call";
    }
    letGo();
    EXPECT_EQ(first.load(), TARVEX_OK) << "the first call went on undisturbed";
    // The context's fields belong to the thread inside a call: read them once it is over. A
    // refused Disconnect left the line open.
    EXPECT_NE(ctx.lineOpen, 0);
    line.setLog(nullptr);
    // The first call's request (and its repetitions) only: the refused calls sent nothing.
    for (const auto& r : requests) {
        if (r.rfind(" > ", 0) == 0) {
            EXPECT_EQ(r.substr(0, 5), " > B ") << r;
        }
    }
    EXPECT_EQ(version('B'), "KV450 V2.10");
}

// The caller's check is asked first, with the call's name; a refusal sends nothing.
TEST_F(SimLineTest, TheCallersCheckSeesEveryLineCallAndMayRefuseIt) {
    start();
    static std::vector<std::string> seen;
    static bool refuse = false;
    seen.clear();
    struct Check {  // the library's calling convention (a lambda has the compiler's own)
        static int TARVEX_CALL call(const char* name) {
            seen.emplace_back(name);
            return refuse ? 1 : 0;
        }
    };
    Tarvex_SetCallCheck(&Check::call);
    EXPECT_EQ(version('B'), "KV450 V2.10");
    refuse = true;
    const uint64_t before = line.stats().framesIn;
    int status = 0;
    version('B', &status);
    EXPECT_EQ(status, TARVEX_ERROR);
    EXPECT_EQ(Tarvex_Disconnect(&ctx), 0);
    EXPECT_NE(ctx.lineOpen, 0);
    EXPECT_EQ(line.stats().framesIn, before);
    Tarvex_SetCallCheck(nullptr);
    refuse = false;
    EXPECT_EQ(seen, (std::vector<std::string>{"Tarvex_GetVersion", "Tarvex_GetVersion", "Tarvex_Disconnect"}));
    EXPECT_NE(Tarvex_Disconnect(&ctx), 0);
}
