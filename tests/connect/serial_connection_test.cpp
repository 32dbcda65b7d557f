// Direct serial lines and modem lines on a pseudo-terminal served by the simulator: connect,
// disconnect, dialling and hanging up through dialog 126, and the auto-baud search of dialog 127.
#include "auto_baud_dialog.h"
#include "connection_fixture.h"
#include "core/platform.h"
#include "modem_dialog.h"
#include "paint_counter.h"
#include "ports_file.h"
#include "tarvex/sim/pty_front.h"
#include "ui/line_call.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace host;

// Every Tarvex_Disconnect of this program passes through here (linked with --wrap).
static int g_disconnects = 0;
extern "C" int __real_Tarvex_Disconnect(TarvexContext* ctx);
extern "C" int __wrap_Tarvex_Disconnect(TarvexContext* ctx) {
    ++g_disconnects;
    return __real_Tarvex_Disconnect(ctx);
}

namespace {

using tarvex::sim::LineRate;

class SerialConnection : public ConnectionTest {
protected:
    void TearDown() override {
        ConnectionTest::TearDown();
        if (front) front->stop();
    }

    // Starts the front and gives the location the COM number that reaches it.
    void serve(core::LocationRecord& r) {
        front = std::make_unique<tarvex::sim::PtyFront>(line, options);
        std::string error;
        ASSERT_TRUE(front->start(&error)) << error;
        ports = std::make_unique<PortsFileEntry>(front->slavePath());
        ASSERT_NE(ports->number(), 0);
        r.comm.port = static_cast<uint8_t>(ports->number());
    }

    // A modem location whose modem is quick about it: a short dial, and a hang-up whose escape
    // waits out a guard time the init string shortens (S12 in fiftieths of a second).
    core::LocationRecord& modemLocation() {
        core::LocationRecord& r = location("Far depot", core::kTypeModem, "A");
        core::SetFieldText(r.call, "5551234");
        core::SetFieldText(r.init, "ATE1V1X4Q0&C1&D2 S7=255 S0=0 S12=5");
        core::SetFieldText(r.hangup, "~+++~ATH0");
        options.modemOptions.dialTime = std::chrono::milliseconds(200);
        return r;
    }

    std::string versionNow(char letter) {
        char buf[TARVEX_TEXT_ROOM] = {};
        uint8_t len = TARVEX_TEXT_ROOM - 1;
        if (Tarvex_GetVersion(&link, letter, buf, &len) != TARVEX_OK) return "-";
        return std::string(buf, len);
    }

    tarvex::sim::PtyOptions options;
    std::unique_ptr<tarvex::sim::PtyFront> front;
    std::unique_ptr<PortsFileEntry> ports;
};

TEST_F(SerialConnection, DirectLineConnectsAndDisconnects) {
    tarvex::sim::Scenario::demo(line);
    core::LocationRecord& r = location("Workshop", core::kTypeDirect, "A");
    serve(r);
    openWindow();
    connectThroughDialog(2);
    expectConnectedLook("Workshop");
    EXPECT_EQ(window->terminalList()->text(0).left(4), "A:\\\r");
    EXPECT_GT(window->terminalList()->text(0).size(), 4);  // the terminal's version text

    window->command(kIdDisconnect);
    expectDisconnectedLook();
}

// A port that cannot be opened leaves the window disconnected and says why; only a device
// this user may not open gets the group remedy. (A read-only kernel file refuses writing even
// to the superuser, as a device of another group refuses an ordinary user.)
TEST_F(SerialConnection, APortThatCannotBeOpenedSaysWhy) {
    struct Case {
        std::string device;
        const char* reason;
        bool remedy;
        const char* picture;
    };
    const Case cases[] = {
        // Named after this process: the line's lock is the machine's, and another suite may be
        // trying the same missing port at the same time.
        {"/dev/tarvex-no-such-port-" + std::to_string(core::ProcessId()), "No such file or directory", false, nullptr},
        {"/sys/kernel/notes", "Permission denied", true, "connect-failed-permission.png"},
        {"relative/path", "no usable device named in the port map", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        core::LocationRecord& r = location("Workshop", core::kTypeDirect, "A");
        PortsFileEntry entry(c.device);
        ASSERT_NE(entry.number(), 0);
        r.comm.port = static_cast<uint8_t>(entry.number());
        openWindow();
        const QString text = failedConnectMessage(nullptr, c.picture);
        EXPECT_TRUE(text.startsWith("The line could not be opened.")) << text.toStdString();
        EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("COM%1").arg(entry.number()))) << text.toStdString();
        EXPECT_EQ(text.contains("dialout"), c.remedy) << text.toStdString();
        expectDisconnectedLook();
        config = core::ConfigBlock{};
    }
}

TEST_F(SerialConnection, APortInUseByAnotherProgramIsNamedSo) {
    tarvex::sim::Scenario::demo(line);
    core::LocationRecord& r = location("Workshop", core::kTypeDirect, "A");
    serve(r);
    // Another program holds the device as the library itself would.
    TarvexContext other{};
    ASSERT_NE(Tarvex_Init(&other), 0);
    ASSERT_NE(Tarvex_SetupEx(&other, r.comm.port, r.comm.baud, r.comm.stopBits, r.comm.parity), 0);
    ASSERT_NE(Tarvex_Connect(&other), 0);
    openWindow();
    const QString text = failedConnectMessage();
    EXPECT_TRUE(text.contains("in use by another program")) << text.toStdString();
    expectDisconnectedLook();
    Tarvex_Disconnect(&other);
    Tarvex_Done(&other);
}

TEST_F(SerialConnection, AutoBaudTriesTheFasterRatesFirstAndSwitchesTheTerminal) {
    tarvex::sim::Scenario::demo(line);
    options.terminalRates['A'] = LineRate{19200, 1, 'N'};
    core::LocationRecord& r = location("Workshop", core::kTypeDirect, "A");
    serve(r);
    openWindow();
    // Connected without the refresh, so that the search is driven here tick by tick.
    ASSERT_NE(Tarvex_SetupEx(&link, r.comm.port, '7', '1', 'N'), 0);
    ASSERT_NE(Tarvex_Connect(&link), 0);
    window->state.current = &r;
    ASSERT_EQ(versionNow('A'), "-");  // silent at 9600

    AutoBaudDialog d(*window, 'A');
    d.show();
    auto* trying = qobject_cast<QLabel*>(d.control(AutoBaudDialog::kIdTrying));
    auto* target = qobject_cast<QLabel*>(d.control(AutoBaudDialog::kIdTarget));
    EXPECT_TRUE(trying->text().isEmpty());
    EXPECT_TRUE(target->text().isEmpty());
    EXPECT_FALSE(d.control(AutoBaudDialog::kIdChangedTo)->isVisible());
    QStringList tried;
    for (int t = 0; t < 9 && d.isVisible(); ++t) {
        d.tick();
        tried << trying->text();
    }
    EXPECT_EQ(tried, (QStringList{"57600 bps", "38400 bps", "19200 bps"}));
    EXPECT_EQ(d.result(), ui::IdOk);
    EXPECT_EQ(target->text(), "9600 bps");
    EXPECT_TRUE(d.control(AutoBaudDialog::kIdChangedTo)->isVisibleTo(&d));

    std::string packet;
    line.inspect('A', [&](const tarvex::sim::Terminal& t) {
        packet.assign(t.parameterPacket.begin(), t.parameterPacket.end());
    });
    EXPECT_EQ(packet, "718NMA04C");
    EXPECT_EQ(front->terminalRate('A').baud, 9600);
    EXPECT_NE(versionNow('A'), "-");  // the PC side is back at the location's rate
}

TEST_F(SerialConnection, AfterAConnectTheRefreshOffersTheSearchAndListsTheTerminal) {
    tarvex::sim::Scenario::demo(line);
    options.terminalRates['A'] = LineRate{38400, 1, 'N'};
    core::LocationRecord& r = location("Workshop", core::kTypeDirect, "A");
    r.autoRate = 1;
    serve(r);
    openWindow();
    testsupport::ModalScript script;
    script.press("Connect...", "OK");
    script.run("Refresh...", [](QWidget*) {});
    script.run("Refresh...", [](QWidget*) {});
    script.run("Auto Baud Rate Setting", [](QWidget*) {});  // ends by itself with OK
    // The terminal refresh is the active modal window again once the search has ended.
    script.run("Refresh...", [](QWidget*) {});
    window->command(kIdConnect);
    EXPECT_TRUE(script.finish(20000));
    expectConnectedLook("Workshop");
    ASSERT_GE(window->terminalList()->count(), 1);
    const QString header = window->terminalList()->text(0);
    EXPECT_TRUE(header.startsWith("A:\\\r"));
    EXPECT_GT(header.size(), 4) << "the version text, asked again at the new rate";
    EXPECT_EQ(front->terminalRate('A').baud, 9600);
}

TEST_F(SerialConnection, SkipEndsTheSearchAtTheLocationsRate) {
    tarvex::sim::Scenario::demo(line);
    options.terminalRates['A'] = LineRate{300, 1, 'N'};
    core::LocationRecord& r = location("Workshop", core::kTypeDirect, "A");
    serve(r);
    openWindow();
    ASSERT_NE(Tarvex_SetupEx(&link, r.comm.port, '7', '1', 'N'), 0);
    ASSERT_NE(Tarvex_Connect(&link), 0);
    window->state.current = &r;
    line.add('B', tarvex::sim::Model::KV410);  // answers at 9600 only: shows where the PC is
    testsupport::ModalScript script;
    script.press("Auto Baud Rate Setting", "Skip");
    EXPECT_EQ(RunAutoBaudDialog(*window, 'A'), ui::IdCancel);
    EXPECT_TRUE(script.finish());
    EXPECT_NE(versionNow('B'), "-");
    EXPECT_EQ(front->terminalRate('A').baud, 300);
}

// A silent rate's trial no longer freezes the search window: it paints during the trial, and
// "Skip" clicked then ends the search once that trial is over, before the next rate is tried.
TEST_F(SerialConnection, SkipDuringASilentTrialIsTakenAndTheWindowPaints) {
    tarvex::sim::Scenario::demo(line);
    options.terminalRates['A'] = LineRate{300, 1, 'N'};
    core::LocationRecord& r = location("Workshop", core::kTypeDirect, "A");
    serve(r);
    openWindow();
    ASSERT_NE(Tarvex_SetupEx(&link, r.comm.port, '7', '1', 'N'), 0);
    ASSERT_NE(Tarvex_Connect(&link), 0);
    window->state.current = &r;
    QPointer<QWidget> search;
    QString tryingAtSkip;
    int paints = 0;
    QTimer during;
    during.setInterval(10);
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!search || !ui::LineCallInProgress()) return;
        during.stop();
        {
            testsupport::PaintCounter count(search);
            search->update();
            testsupport::waitFor([&] { return count.count() > 0; }, 1000);
            paints = ui::LineCallInProgress() ? count.count() : 0;
        }
        tryingAtSkip = static_cast<ui::Dialog*>(search.data())->controlAs<QLabel>(AutoBaudDialog::kIdTrying)->text();
        QTest::mouseClick(testsupport::findButton(search, "Skip"), Qt::LeftButton);
    });
    QString tryingAtEnd;
    testsupport::ModalScript script;
    script.run("Auto Baud Rate Setting", [&](QWidget* w) {
        search = w;
        during.start();
        auto* d = static_cast<ui::Dialog*>(w);
        QObject::connect(d, &QDialog::finished, [&, d] {
            tryingAtEnd = d->controlAs<QLabel>(AutoBaudDialog::kIdTrying)->text();
        });
    });
    EXPECT_EQ(RunAutoBaudDialog(*window, 'A'), ui::IdCancel);
    EXPECT_TRUE(script.finish());
    EXPECT_GT(paints, 0);
    EXPECT_EQ(tryingAtSkip, "57600 bps");
    EXPECT_EQ(tryingAtEnd, "57600 bps");  // the search ended with the trial the skip came in
    EXPECT_EQ(front->terminalRate('A').baud, 300);
}

TEST_F(SerialConnection, ModemLineDialsConnectsAndHangsUp) {
    tarvex::sim::Scenario::demo(line);
    options.modem = true;
    core::LocationRecord& r = modemLocation();
    serve(r);
    openWindow();
    auto dialogue = std::make_shared<QStringList>();
    {
        testsupport::ModalScript script;
        script.press("Connect...", "OK");
        script.run("Modem...", [dialogue](QWidget* w) {
            auto* list = qobject_cast<ui::LineList*>(static_cast<ui::Dialog*>(w)->control(3000));
            ASSERT_NE(list, nullptr);
            QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, w, [list, dialogue] {
                *dialogue = list->lines();
            });
            EXPECT_EQ(testsupport::findButton(w, "OK"), nullptr);  // no buttons
            EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
        });
        expectRefreshes(script, 2);
        window->command(kIdConnect);
        EXPECT_TRUE(script.finish(20000));
    }
    expectConnectedLook("Far depot");
    EXPECT_TRUE(dialogue->join("\n").contains("ATDT5551234")) << dialogue->join("\n").toStdString();
    EXPECT_TRUE(dialogue->join("\n").contains("CONNECT"));

    testsupport::ModalScript hangUp;
    auto farewell = std::make_shared<QStringList>();
    hangUp.run("Modem...", [farewell](QWidget* w) {
        auto* list = qobject_cast<ui::LineList*>(static_cast<ui::Dialog*>(w)->control(3000));
        ASSERT_NE(list, nullptr);
        QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, w, [list, farewell] {
            *farewell = list->lines();
        });
    });
    g_disconnects = 0;
    window->command(kIdDisconnect);
    EXPECT_TRUE(hangUp.finish(20000));
    // The escape was taken and the modem hung up: its last word is the OK to ATH0.
    const QString said = farewell->join("\n");
    EXPECT_TRUE(said.contains("ATH0")) << said.toStdString();
    ASSERT_FALSE(farewell->isEmpty());
    EXPECT_EQ(farewell->last(), "OK") << said.toStdString();
    EXPECT_EQ(g_disconnects, 1);
    expectDisconnectedLook();
}

TEST_F(SerialConnection, AFailedDialClosesTheLineOnceAndSaysTheModemsAnswer) {
    tarvex::sim::Scenario::demo(line);
    options.modem = true;
    options.modemOptions.busyNumbers = {"5551234"};
    core::LocationRecord& r = modemLocation();
    serve(r);
    openWindow();
    g_disconnects = 0;
    testsupport::ModalScript script;
    script.press("Connect...", "OK");
    script.run("Modem...", [](QWidget*) {});
    const QString text = failedConnectMessage(&script);
    EXPECT_TRUE(text.contains("the modem answered \"BUSY\"")) << text.toStdString();
    EXPECT_EQ(g_disconnects, 1);
    expectDisconnectedLook();
}

TEST_F(SerialConnection, ExitOnAModemLineHangsUpFirst) {
    tarvex::sim::Scenario::demo(line);
    options.modem = true;
    core::LocationRecord& r = modemLocation();
    serve(r);
    openWindow();
    {
        testsupport::ModalScript script;
        script.press("Connect...", "OK");
        script.run("Modem...", [](QWidget*) {});
        expectRefreshes(script, 2);
        window->command(kIdConnect);
        ASSERT_TRUE(script.finish(20000));
    }
    ASSERT_TRUE(window->state.connected);
    g_disconnects = 0;
    testsupport::ModalScript script;
    script.press("Exit", "Yes");
    script.run("Modem...", [](QWidget*) {});
    window->command(kIdExit);
    EXPECT_TRUE(script.finish(20000));
    EXPECT_EQ(window->result(), kIdExit);
    EXPECT_EQ(g_disconnects, 1);
    EXPECT_EQ(link.lineOpen, 0);
}

TEST_F(SerialConnection, ASearchThatFindsNothingEndsTheTickAfterThe300Trial) {
    // No line at all: every trial fails at once, which shows the count of the ticks.
    core::LocationRecord& r = location("Workshop", core::kTypeDirect, "A");
    openWindow();
    window->state.current = &r;
    AutoBaudDialog d(*window, 'A');
    d.show();
    auto* trying = qobject_cast<QLabel*>(d.control(AutoBaudDialog::kIdTrying));
    for (int t = 0; t < 9; ++t) d.tick();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(trying->text(), "300 bps");
    d.tick();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), ui::IdCancel);
}

}  // namespace
