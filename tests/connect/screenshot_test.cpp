// Draws the location and connection dialogs into build/screenshots/ so that they can be looked
// at; docs/screenshots/ keeps copies of two of them. Each drawing must show its own controls.
#include "addresses_dialog.h"
#include "auto_baud_dialog.h"
#include "comm_dialog.h"
#include "connect_dialog.h"
#include "location_dialog.h"
#include "main_window.h"
#include "modem_dialog.h"
#include "port_device_dialog.h"
#include "screenshot.h"
#include "ui/choose_directory_dialog.h"
#include "ui/line_list.h"
#include "ui/list_routines.h"

#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Waits until the window is exposed before grabbing it. The image is saved under the given name
// and also returned for the colour check. The widget stays shown until its owner destroys it.
QImage Render(QWidget& w, const char* name) {
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QImage img = w.grab().toImage();
    img.save(testsupport::ScreenshotPath(QLatin1String(name)));
    return img;
}

using testsupport::Colours;

// Gives each test a fresh configuration of three locations: index 0 is TCP/IP, index 2 is a modem
// line, and index 1 keeps the type NewLocation gave it. The dialogs are locals of the test bodies,
// so they are gone before TearDown releases the link.
class Screens : public ::testing::Test {
protected:
    void SetUp() override {
        Tarvex_Init(&link);
        for (const char* n : {"Harbour", "Workshop", "Far depot"}) {
            const int i = core::NewLocation(config, "/tmp/");
            core::SetFieldText(config.locations[i].name, n);
        }
        config.locations[0].type = core::kTypeTcpIp;
        core::SetFieldText(config.locations[0].ipAddress, "127.0.0.1");
        core::SetFieldText(config.locations[0].timeout, "3");
        config.locations[2].type = core::kTypeModem;
        core::SetFieldText(config.locations[2].call, "5551234");
        config.currentIndex = 1;
    }
    void TearDown() override { Tarvex_Done(&link); }
    core::ConfigBlock config{};
    TarvexContext link{};
};

TEST_F(Screens, LocationDialogs) {
    host::ConnectDialog connect(config);
    // The colour threshold is a coarse test that something was drawn: a blank pane would stay
    // below it. It says nothing about layout, which is for the eye to judge in the saved picture.
    EXPECT_GT(Colours(Render(connect, "connect-dialog.png")), 8);
    host::LocationDialog tcp(config.locations[0]);
    EXPECT_GT(Colours(Render(tcp, "location-dialog-tcpip.png")), 8);
    host::LocationDialog modem(config.locations[2]);
    EXPECT_GT(Colours(Render(modem, "location-dialog-modem.png")), 8);
    host::AddressesDialog addresses(config.locations[1].addressFlags);
    EXPECT_GT(Colours(Render(addresses, "addresses-dialog.png")), 8);
    host::CommDialog comm(config.locations[1].comm);
    EXPECT_GT(Colours(Render(comm, "comm-dialog.png")), 8);
    // The devices a machine with one USB adapter offers.
    host::PortDeviceDialog device(3, {{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0", "/dev/ttyUSB0"},
                                      {"/dev/ttyS0", {}}, {"/dev/ttyUSB0", {}}});
    EXPECT_GT(Colours(Render(device, "port-device-dialog.png")), 8);
    char dir[core::kRecDirectorySize] = {};
    std::strcpy(dir, TARVEX_SOURCE_DIR "/");
    // The dialog gets the buffer together with its size, the same size as a location record's
    // directory field.
    ui::ChooseDirectoryDialog choose(dir, sizeof dir);
    EXPECT_GT(Colours(Render(choose, "choose-directory-dialog.png")), 8);
}

TEST_F(Screens, ConnectionDialogs) {
    host::MainWindow w(config, link);
    // No connect has run here, so the current location is set by hand. It points into the
    // fixture's config, which outlives the window.
    w.state.current = &config.locations[1];
    host::AutoBaudDialog baud(w, 'A');
    // The labels are filled in by hand to picture a search that found the terminal at 19200 and
    // moved it to 9600; no search runs. The "changed to" label starts hidden, so it has to be
    // shown explicitly.
    qobject_cast<QLabel*>(baud.control(host::AutoBaudDialog::kIdTrying))->setText("19200 bps");
    baud.control(host::AutoBaudDialog::kIdChangedTo)->show();
    qobject_cast<QLabel*>(baud.control(host::AutoBaudDialog::kIdTarget))->setText("9600 bps");
    EXPECT_GT(Colours(Render(baud, "auto-baud-dialog.png")), 8);
    // Ends the search dialog the way its Skip button would, before the modem dialog is built.
    baud.command(host::AutoBaudDialog::kIdSkip);

    host::ModemDialog modem(host::ModemDialog::Mode::Dial, link, config.locations[2]);
    auto* list = qobject_cast<ui::LineList*>(modem.control(host::ModemDialog::kIdDialogue));
    // These lines stand in for a dialogue with a modem, from the init string to the connect
    // message.
    for (const char* l : {"ATE1V1X4Q0&C1&D2 S7=255 S0=0", "OK", "ATDT5551234", "CONNECT 9600"})
        ui::AddListLine(list, QString::fromLatin1(l), 0, true);
    // Drawn before its first paint could start the modem calls.
    modem.setAttribute(Qt::WA_DontShowOnScreen);
    // Render is not used here because it shows the window and waits for exposure, which would
    // bring on the paint that starts the calls. Grabbing directly draws the dialog unshown, so
    // saving is done here as well.
    const QImage img = modem.grab().toImage();
    img.save(QStringLiteral(TARVEX_BINARY_DIR "/screenshots/modem-dialog.png"));
    EXPECT_GT(Colours(img), 8);
}

}  // namespace
