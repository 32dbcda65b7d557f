// What goes over the line, read from the simulator's request log: the 18-byte function-key
// request and the 120-byte download blocks (each after its 4-byte offset).
#include "hn700_fixture.h"

#include "define_key_dialog.h"

#include <QLineEdit>

#include <mutex>

namespace {

void LetItRun(QWidget*) {}

class Hn700Wire : public Hn700Test {
protected:
    void SetUp() override {
        Hn700Test::SetUp();
        // A request the library sent again (same sequence number, same bytes) because the answer
        // was late on a loaded machine is one request: the terminal answers it from its replay.
        line.setLog([this](const std::string& s) {
            std::lock_guard<std::mutex> lock(mutex);
            if (s.rfind(" > ", 0) != 0) return;
            if (s == lastRequest) return;
            lastRequest = s;
            requests.push_back(s);
        });
    }
    void TearDown() override {
        line.setLog({});
        Hn700Test::TearDown();
    }
    std::vector<std::string> taken() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        out.swap(requests);
        return out;
    }
    std::mutex mutex;
    std::vector<std::string> requests;
    std::string lastRequest;
};

TEST_F(Hn700Wire, FunctionKeyRequestIsEighteenBytes) {
    hostTerminals->addLine(QStringLiteral("A:\\\rHN700 V1.20"));
    open();
    struct Case { QString text; std::string payload; } cases[] = {
        {QStringLiteral("AB"), "[18] F22AB" + std::string(13, ' ')},
        {QString(), "[18] F20" + std::string(15, ' ')},
        {QStringLiteral("ABCDEFGHIJKLMNO"), "[18] F2?ABCDEFGHIJKLMNO"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(select(window->terminalList(), QStringLiteral("A:\\")));
        taken();
        testsupport::ModalScript script;
        script.run("Define Function Key...", [&](QWidget* w) {
            auto* d = static_cast<hn700::DefineKeyDialog*>(w);
            d->edit()->setText(c.text);
            d->command(ui::IdOk);
        });
        window->command(hn700::kCmdDefineBase + 1);
        EXPECT_TRUE(script.finish());
        const auto sent = taken();
        ASSERT_EQ(sent.size(), 1u);
        const std::string& s = sent[0];
        ASSERT_GE(s.size(), c.payload.size());
        EXPECT_EQ(s.substr(s.size() - c.payload.size()), c.payload) << s;
        EXPECT_EQ(s.substr(0, 4), " > A");
    }
}

TEST_F(Hn700Wire, DownloadOf240BytesIsTwoBlocksThenTheClose) {
    writeLocal("TWO.DAT", std::vector<std::uint8_t>(240, 'x'));
    open();
    window->command(hn700::kIdTerminalRefresh);
    window->command(hn700::kIdLocalRefresh);
    ASSERT_TRUE(select(window->localList(), QStringLiteral("TWO.DAT\t")));
    ASSERT_TRUE(select(window->terminalList(), QStringLiteral("A:\\")));
    taken();
    testsupport::ModalScript script;
    script.run("Downloading...", LetItRun);
    window->command(hn700::kIdDownload);
    EXPECT_TRUE(script.finish());
    int blocks = 0, closesAfterBlocks = 0;
    for (const std::string& s : taken()) {
        // A block carries its 4-byte offset before its data.
        if (s.find("'Y' [124] ") != std::string::npos) ++blocks;
        else if (blocks == 2 && s.find("'Z'") != std::string::npos) ++closesAfterBlocks;
        else if (s.find("'Y'") != std::string::npos) ADD_FAILURE() << s;
    }
    EXPECT_EQ(blocks, 2);
    EXPECT_EQ(closesAfterBlocks, 1);
    EXPECT_EQ(terminalFile("TWO.DAT").size(), 240u);
}

}  // namespace
