// A line that goes away during a copy (the simulator stopped under the open connection): the
// copy started by a click ends within the copy's answer budget, the main window says that the
// line was lost and goes back to "Welcome" with an empty History; the journal keeps the copy's
// end with its location.
#include "exchange_fixture.h"

#include "ops/journal.h"
#include "progress_dialog.h"
#include "ui/progress_bar.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <sstream>

using tarvex::sim::Model;

namespace {

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
    return s;
}

std::vector<std::string> JournalLines() {
    std::vector<std::string> lines;
    ops::Journal* journal = ops::ProcessJournal("TarvexApp");
    if (!journal) return lines;
    std::ifstream in(journal->file());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream s(line);
    for (std::string f; std::getline(s, f, '\t');) out.push_back(f);
    return out;
}

struct Case {
    const char* name;
    int button;          // the copy's button, clicked
    const char* window;  // its window's caption
};

}  // namespace

class LostLineDuringCopy : public ExchangeWindow, public ::testing::WithParamInterface<Case> {};

TEST_P(LostLineDuringCopy, EndsTheCopyWithTheLostLineMessage) {
    const Case c = GetParam();
    line.add('A', Model::KV450);
    line.edit('A', [](tarvex::sim::Terminal& t) { t.putFile("SHIFTS.DAT", std::string_view(Pattern(16384))); });
    connect("A");
    writeLocal("NEW.DAT", Pattern(16384));
    refreshLocal();
    refreshTerminals();
    if (c.button == host::kIdUpload) {
        select(terminal(), Q("A:\\SHIFTS.DAT\v"));
    } else {
        select(local(), Q("NEW.DAT\t"));
        select(terminal(), Q("A:\\\r"));
    }
    tarvex::sim::Faults slow;
    slow.delay = 1.0;
    slow.delayMs = 30;
    line.setFaults(slow);
    const size_t journalBefore = JournalLines().size();

    QPointer<host::ProgressDialog> copy;
    QElapsedTimer sinceStop;
    QTimer killer;
    killer.setInterval(10);
    QObject::connect(&killer, &QTimer::timeout, [&] {
        if (!copy || copy->bar()->done() == 0) return;
        killer.stop();
        server->stop();
        sinceStop.start();
    });
    QString message;
    qint64 messageAfterMs = -1;
    bool copyGone = false;
    testsupport::ModalScript script;
    script.run(Q(c.window), [&](QWidget* w) {
        copy = qobject_cast<host::ProgressDialog*>(w);
        killer.start();
        // A copy that never ends by itself is stopped, so that the case fails instead of hanging.
        QTimer::singleShot(20000, w, [&] {
            ADD_FAILURE() << "the copy went on retrying";
            if (copy) copy->command(host::ProgressDialog::IdStop);
        });
    });
    script.run(Q("Disconnect"), [&](QWidget* w) {
        messageAfterMs = sinceStop.isValid() ? sinceStop.elapsed() : -1;
        copyGone = copy.isNull() || !copy->isVisible();
        if (auto* box = qobject_cast<QMessageBox*>(w)) message = box->text();
        testsupport::findButton(w, "OK")->click();
    });
    // The copy's button clicked as the mouse clicks it, through the window system.
    QAbstractButton* b = window->button(c.button);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, b->mapTo(window.get(), b->rect().center()));
    ASSERT_TRUE(script.finish(30000));
    EXPECT_EQ(script.unexpected(), 0);
    EXPECT_TRUE(copyGone);
    EXPECT_TRUE(message.startsWith(Q("The line to \"Test line\" was lost."))) << message.toStdString();
    EXPECT_GE(messageAfterMs, 0);
    EXPECT_LT(messageAfterMs, std::int32_t{ui::CopyWindow::kTransferTimeout}) << "within the copy's answer budget";
    // The window is back at "Welcome": no line of the copy is left in its History.
    EXPECT_EQ(window->windowTitle(), Q("Welcome"));
    EXPECT_TRUE(history().isEmpty()) << history().join(Q("|")).toStdString();
    EXPECT_FALSE(window->state.connected);
    if (c.button == host::kIdUpload) {
        EXPECT_FALSE(fs::exists(dir / "SHIFTS.DAT")) << "no partial file";
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
    }
    // The journal has the copy's end, under the location it belonged to.
    const std::vector<std::string> journal = JournalLines();
    bool stopped = false;
    for (size_t i = journalBefore; i < journal.size(); ++i) {
        if (journal[i].find("<STOPPED>") == std::string::npos) continue;
        stopped = true;
        const std::vector<std::string> f = Fields(journal[i]);
        ASSERT_GE(f.size(), 4u) << journal[i];
        EXPECT_EQ(f[2], "Test line") << journal[i];
    }
    EXPECT_TRUE(stopped);
}

INSTANTIATE_TEST_SUITE_P(Copies, LostLineDuringCopy,
                         ::testing::Values(Case{"Upload", host::kIdUpload, "Uploading..."},
                                           Case{"Download", host::kIdDownload, "Downloading..."}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });
