// The commands of the KV410, KV450 and KV480 Tool Box windows against the in-process simulator:
// what reaches each terminal and what the History records.
#include "kit/device_dialog.h"
#include "kv410_window.h"
#include "kv450_record.h"
#include "kv450_window.h"
#include "kv480_record.h"
#include "kv480_window.h"
#include "modal_script.h"
#include "paint_counter.h"
#include "plugin_line.h"
#include "screenshot.h"
#include "structure_dialog.h"
#include "ui/line_call.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using tarvex::sim::Model;

class CommandTest : public testsupport::PluginLineTest {
protected:
    // The window was built on the base fixture's state, so it must be gone before the base class
    // tears that down.
    void TearDown() override {
        window.reset();
        PluginLineTest::TearDown();
    }

    // Terminals of a model at these addresses, shown in the host's terminal list, on a TCP line.
    void connectLine(Model model, const std::string& addresses) {
        for (char a : addresses) {
            // The list entry is the drive text, a carriage return and the simulator's version
            // text, starting for terminal 'A' with "A:\". select() relies on the address being the
            // first character.
            tarvex::sim::Terminal& t = line.add(a, model);
            hostTerminals->addLine(QString("%1:\\\r").arg(a) + QString::fromStdString(t.version));
        }
        serveAndConnect();
    }
    // W picks the plugin window under test. A failed ASSERT in here ends only this helper, not the
    // test that called it.
    template <class W>
    void open() {
        window = std::make_unique<W>(*state);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void select(char address) {
        ui::LineList* l = window->terminalList();
        // Finds the entry by its first character. An address that is not in the list leaves no
        // selection, which the check below reports as a negative line.
        l->setSelectedLine(l->findPrefix(QString(QChar(address))));
        ASSERT_GE(l->selectedLine(), 0);
    }
    QStringList history() { return window->history()->lines(); }

    // Reads one value from a simulated terminal. T follows from the getter, so inspect('A',
    // Resets) gives an int. The getters return by value, so the result does not point into the
    // terminal once line.inspect is over.
    template <class T>
    T inspect(char a, T (*get)(const tarvex::sim::Terminal&)) {
        T v{};
        line.inspect(a, [&](const tarvex::sim::Terminal& t) { v = get(t); });
        return v;
    }

    // A handler that clicks these radio buttons and then presses OK.
    static testsupport::ModalScript::Handler Choose(std::vector<int> ids, int finish = ui::IdOk) {
        // The ids are captured by copy because the handler runs later, when the dialog opens, and
        // the parameters of Choose are gone by then.
        return [ids, finish](QWidget* w) {
            auto* d = qobject_cast<ui::Dialog*>(w);
            ASSERT_NE(d, nullptr);
            for (int id : ids) {
                auto* r = d->controlAs<QRadioButton>(id);
                ASSERT_NE(r, nullptr) << id;
                // click() behaves like the user and emits clicked(), which setChecked() would not
                // do.
                r->click();
            }
            d->command(finish);
        };
    }

    std::unique_ptr<kit::ToolBoxWindow> window;
};

void SaveScreenshot(QWidget& w, const QString& name) {
    EXPECT_TRUE(w.grab().toImage().save(testsupport::ScreenshotPath(name + ".png")));
}

// This and the next functions are getters to pass to inspect().
int Resets(const tarvex::sim::Terminal& t) { return t.resets; }
std::string Structure(const tarvex::sim::Terminal& t) { return std::string(t.recordStructure.begin(), t.recordStructure.end()); }
size_t Messages(const tarvex::sim::Terminal& t) { return t.messages.size(); }
bool UpsOff(const tarvex::sim::Terminal& t) { return t.upsOff; }
std::string LastMessage(const tarvex::sim::Terminal& t) {
    // back() must not be called on an empty list, so a terminal that got no message gives an empty
    // string.
    return t.messages.empty() ? std::string() : std::string(t.messages.back().begin(), t.messages.back().end());
}

// ---- KV410

TEST_F(CommandTest, Kv410ConfigDeviceToTheCurrentTerminalOnly) {
    connectLine(Model::KV410, "AB");
    enable("AB");
    open<kv410::Kv410Window>();
    EXPECT_EQ(window->commandList()->lines(), QStringList({"Config device...", "Define Record Structure..."}));

    // Without a selection the first line is selected and nothing more happens.
    window->command(4000);
    EXPECT_EQ(window->terminalList()->selectedLine(), 0);
    EXPECT_TRUE(history().isEmpty());

    select('B');
    testsupport::ModalScript script;
    script.run("Config Device...", Choose({3005}));
    window->command(4000);
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(settingsOf('B'), "ABNN5N00");
    // A is enabled too but gets nothing: the settings go to the selected terminal alone.
    EXPECT_EQ(settingsOf('A'), "");
    EXPECT_EQ(history(), QStringList({"SConfig device... of B", "R<ACK>"}));  // "<YES>" acknowledged

    // Cancel sends nothing.
    script.run("Config Device...", Choose({3007}, ui::IdCancel));
    window->command(4000);
    EXPECT_TRUE(script.finish());
    // The option clicked before Cancel is thrown away: B keeps the settings of the first run, and
    // the History keeps its two lines.
    EXPECT_EQ(settingsOf('B'), "ABNN5N00");
    EXPECT_EQ(history().size(), 2);
}

TEST_F(CommandTest, Kv410StructureTakenIsFollowedByAReset) {
    connectLine(Model::KV410, "AC");
    enable("C");  // the structure goes to the selected terminal whatever the flags say
    open<kv410::Kv410Window>();
    select('A');
    testsupport::ModalScript script;
    script.run("Record Struct...", [](QWidget* w) {
        auto* d = qobject_cast<kv410::StructureDialog*>(w);
        ASSERT_NE(d, nullptr);
        d->controlAs<QLineEdit>(kv410::kIdNameEdit)->setText("AB");
        d->command(ui::IdOk);
    });
    window->command(4001);
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(history(), QStringList({"SDefine Record Structure... of A", "R<ACK>"}));
    // The terminal stores the message without its leading '?'. The name "AB" appears after the
    // first 'A', padded with spaces to eight characters.
    EXPECT_EQ(inspect('A', Structure), std::string(",\rAAB      L0"));
    EXPECT_EQ(inspect('A', LastMessage), std::string("?,\rAAB      L0"));
    // The reset is awaited, not read at once, because it may reach the simulator after the command
    // has returned. No line for it stands in the History checked above.
    EXPECT_TRUE(QTest::qWaitFor([&] { return inspect('A', Resets) == 1; }, 2000));
    EXPECT_EQ(inspect('C', Messages), 0u);
    SaveScreenshot(*window, "kv410-toolbox");
}

TEST_F(CommandTest, Kv410StructureRefusedIsNotFollowedByAReset) {
    connectLine(Model::KV410, "A");
    open<kv410::Kv410Window>();
    select('A');
    struct {
        uint8_t answer;
        const char* line;
    } cases[] = {{1, "R<ERROR>"}, {5, "R<NAK>"}};
    for (const auto& c : cases) {
        // Sets how the simulator answers the message: 1 is recorded as "R<ERROR>" and 5 as
        // "R<NAK>".
        line.edit('A', [&](tarvex::sim::Terminal& t) { t.messageAnswer = c.answer; });
        window->history()->clearLines();
        testsupport::ModalScript script;
        script.press("Record Struct...", "OK");
        window->command(4001);
        EXPECT_TRUE(script.finish());
        EXPECT_EQ(history(), QStringList({"SDefine Record Structure... of A", c.line}));
    }
    // Refused messages still count as received, one for each of the two cases.
    EXPECT_EQ(inspect('A', Messages), 2u);
    // The absence of a reset cannot be waited for, so a stray one is given 50 ms to arrive before
    // the count is read.
    QTest::qWait(50);
    EXPECT_EQ(inspect('A', Resets), 0);

    // Cancel sends nothing at all.
    testsupport::ModalScript script;
    script.press("Record Struct...", "Cancel");
    window->command(4001);
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(inspect('A', Messages), 2u);
}

// ---- KV450

TEST_F(CommandTest, Kv450UnchangedGoesToTheCurrentOrToAllEnabled) {
    connectLine(Model::KV450, "ABD0");
    enable("AD0");
    open<kv450::Kv450Window>();
    EXPECT_EQ(window->commandList()->lines(), QStringList({"Config device...", "Turn off UPS battery"}));
    select('D');
    testsupport::ModalScript script;
    // OK without any change sends the initial record, "NBNNN9", to the selected terminal D only,
    // although A and 0 are enabled as well.
    script.press("Config Device...", "OK");
    window->command(4000);
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(history(), QStringList({"SConfig device... of D", "R<ACK>"}));
    EXPECT_EQ(settingsOf('D'), "NBNNN9");
    for (char a : {'A', 'B', '0'}) EXPECT_EQ(settingsOf(a), "") << a;

    window->history()->clearLines();
    script.run("Config Device...", Choose({kit::kIdAll}));
    window->command(4000);
    EXPECT_TRUE(script.finish());
    // With "all" chosen the enabled terminals are served one after another in list order, each
    // with its own request and answer line. B is not enabled and is passed over.
    EXPECT_EQ(history(), QStringList({"SConfig device... of A", "R<ACK>", "SConfig device... of D", "R<ACK>",
                                      "SConfig device... of 0", "R<ACK>"}));
    // D already had these settings from the first run, so for D it is the History above that
    // proves the second sending.
    for (char a : {'A', 'D', '0'}) EXPECT_EQ(settingsOf(a), "NBNNN9") << a;
    EXPECT_EQ(settingsOf('B'), "");
}

TEST_F(CommandTest, Kv450ChoicesReachTheTerminal) {
    connectLine(Model::KV450, "A");
    enable("A");
    open<kv450::Kv450Window>();
    select('A');
    testsupport::ModalScript script;
    script.run("Config Device...", Choose({kv450::kIdLocked, kv450::kIdLow, kv450::kIdIntDisable}));
    window->command(4000);
    EXPECT_TRUE(script.finish());
    // Three choices change three positions of the initial record "NBNNN9": the first becomes 'F',
    // the fifth 'K' and the last '0'.
    EXPECT_EQ(settingsOf('A'), "FBNNK0");

    // Each run starts from the initial record again; "Default" then OK gives it.
    script.run("Config Device...", [](QWidget* w) {
        auto* d = qobject_cast<ui::Dialog*>(w);
        ASSERT_NE(d, nullptr);
        // The run before chose "locked", so finding "unlocked" checked shows that the dialog does
        // not remember earlier choices.
        EXPECT_TRUE(d->controlAs<QRadioButton>(kv450::kIdUnlocked)->isChecked());
        d->controlAs<QRadioButton>(kv450::kIdExtDisable)->click();
        d->controlAs<QRadioButton>(kit::kIdAll)->click();
        // Default must come after the clicks, because it is meant to undo them; OK then sends
        // "NBNNN9" again.
        d->command(kit::kIdDefault);
        d->command(ui::IdOk);
    });
    window->command(4000);
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(settingsOf('A'), "NBNNN9");
    // Two runs to one terminal, each adding a request line and an answer line.
    EXPECT_EQ(history().size(), 4);
}

TEST_F(CommandTest, Kv450UpsBatteryGoesToTheSelectedAddressEvenWhenNotEnabled) {
    connectLine(Model::KV450, "A3");
    enable("A");
    open<kv450::Kv450Window>();
    select('3');
    window->command(4001);  // no dialog, no question
    EXPECT_EQ(history(), QStringList({"STurn off UPS battery...of 3", "R<ACK>"}));
    EXPECT_EQ(inspect('3', LastMessage), "F");
    EXPECT_TRUE(inspect('3', UpsOff));
    // The enabled terminal is left alone: this command follows the selection, not the enabled
    // flags.
    EXPECT_FALSE(inspect('A', UpsOff));

    // From now on the simulator refuses the message, and the refusal must show in the History as
    // "R<ERROR>".
    line.edit('3', [](tarvex::sim::Terminal& t) { t.messageAnswer = 1; });
    window->history()->clearLines();
    window->command(4001);
    EXPECT_EQ(history(), QStringList({"STurn off UPS battery...of 3", "R<ERROR>"}));
    SaveScreenshot(*window, "kv450-toolbox");
}

// The UPS message and the record structure to a silent terminal run off the window's thread:
// the window paints while the call waits out its time-out, and a click on Exit meanwhile is
// dropped; the History says <TIMEOUT>.
TEST_F(CommandTest, MessagesToASilentTerminalLeaveTheWindowAlive) {
    for (const bool kv450 : {true, false}) {
        SCOPED_TRACE(kv450 ? "KV450" : "KV410");
        // The line is connected in the first pass only; the second reuses it with its terminal
        // replaced.
        if (kv450)
            connectLine(Model::KV450, "A");
        // Set again in each pass, since the end of a pass adds terminal A anew.
        line.edit('A', [](tarvex::sim::Terminal& t) { t.silent = true; });
        if (kv450)
            open<kv450::Kv450Window>();
        else
            open<kv410::Kv410Window>();
        select('A');
        // Stays -1 if the queued check never runs, so the test for more than 0 fails in that case
        // too.
        int paints = -1;
        bool inCall = false;
        // Runs from the window's loop once the command's call is under way.
        const auto during = [&] {
            // A zero timer fires when the event loop next turns. If the command blocked the
            // window's thread, it would fire only after the call was over and inCall would stay
            // false.
            QTimer::singleShot(0, [&] {
                inCall = ui::LineCallInProgress();
                testsupport::PaintCounter counter(window.get());
                window->update();
                // update() only schedules a paint, so the event loop has to run before the counter
                // can rise.
                testsupport::waitFor([&] { return counter.count() > 0; }, 2000);
                paints = counter.count();
                QTest::mouseClick(testsupport::findButton(window.get(), QStringLiteral("Exit")), Qt::LeftButton);
            });
        };
        testsupport::ModalScript script;
        if (kv450) {
            // The KV450 command opens no dialog, so the check can be queued before the command
            // starts.
            during();
        } else {
            script.run("Record Struct...", [&](QWidget* w) {
                auto* d = qobject_cast<kv410::StructureDialog*>(w);
                ASSERT_NE(d, nullptr);
                d->controlAs<QLineEdit>(kv410::kIdNameEdit)->setText("AB");
                // Queued just before OK and not earlier, because the dialog's own event loop would
                // otherwise run the check before the call begins.
                during();
                d->command(ui::IdOk);
            });
        }
        window->command(4001);
        EXPECT_TRUE(script.finish());
        EXPECT_TRUE(inCall);
        EXPECT_GT(paints, 0);
        EXPECT_TRUE(window->isVisible()) << "the click on Exit was dropped";
        // value(1) gives an empty string when the History has fewer than two lines, so a missing
        // answer fails the comparison instead of reading past the end.
        EXPECT_EQ(history().value(1), QStringLiteral("R<TIMEOUT>"));
        // The window is closed before its terminal is replaced by another model, and the next pass
        // opens a new one.
        window.reset();
        // The same line, its terminal now a KV410.
        line.add('A', Model::KV410);
    }
}

// ---- KV480

TEST_F(CommandTest, Kv480ChoicesReachTheTerminalAndASilentOneIsRecorded) {
    connectLine(Model::KV480, "AB");
    enable("AB");
    line.edit('A', [](tarvex::sim::Terminal& t) { t.silent = true; });
    open<kv480::Kv480Window>();
    EXPECT_EQ(window->commandList()->lines(), QStringList({"Config device..."}));
    select('B');
    testsupport::ModalScript script;
    script.run("Config Device...",
               Choose({kv480::kIdExtPen, kv480::kIdIntMsr, kv480::kIdPartial, kv480::kIdMid, kit::kIdAll}));
    window->command(4000);
    EXPECT_TRUE(script.finish(10000));
    EXPECT_EQ(settingsOf('B'), "PMNNP5");
    // The time-out of A does not end the round: it is recorded and B is served next. A comes first
    // because the list order counts, although B is the selected one.
    EXPECT_EQ(history(), QStringList({"SConfig device... of A", "R<TIMEOUT>", "SConfig device... of B", "R<ACK>"}));
}

}  // namespace
