// The serial port map from the communication settings: the device beside each COM number, the
// serial devices of the machine offered to map one to, and the map kept where the link library
// reads it first.
#include "comm_dialog.h"
#include "connection_fixture.h"
#include "port_device_dialog.h"
#include "serial_devices.h"
#include "tarvex/sim/pty_front.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>

using namespace host;

namespace {

QString Slurp(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void Touch(const QString& path) { QFile(path).open(QIODevice::WriteOnly); }

TEST(SerialDevices, TheMachinesPortsAndTheirStableNames) {
    QTemporaryDir root;
    const QString dev = root.filePath("dev"), sys = root.filePath("sys");
    QDir().mkpath(dev + "/serial/by-id");
    for (const char* n : {"ttyS0", "ttyS1", "ttyUSB10", "ttyUSB2", "ttyUSB0", "ttyACM1", "tty0", "ttyprintk"})
        Touch(dev + "/" + n);
    QDir().mkpath(sys + "/ttyS0");
    QDir().mkpath(sys + "/ttyS1");
    QFile t0(sys + "/ttyS0/type"), t1(sys + "/ttyS1/type");
    t0.open(QIODevice::WriteOnly), t0.write("4\n"), t0.close();  // a UART
    t1.open(QIODevice::WriteOnly), t1.write("0\n"), t1.close();  // a name without one
    QFile::link(dev + "/ttyUSB0", dev + "/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0");

    QStringList lines;
    for (const SerialDevice& d : ListSerialDevices(dev, sys)) lines << DeviceLine(d);
    EXPECT_EQ(lines, (QStringList{dev + "/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0  (now " + dev + "/ttyUSB0)",
                                  dev + "/ttyS0", dev + "/ttyUSB0", dev + "/ttyUSB2", dev + "/ttyUSB10",
                                  dev + "/ttyACM1"}));
}

TEST(SerialDevices, TheMapIsWrittenWhereItIsReadFirst) {
    struct Case {
        bool userNames;
        bool libraryWritable;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {false, true, {"lib", "user"}},  // an ordinary port: beside the library, the user's if that fails
        {false, false, {"user"}},        // an installed copy
        {true, true, {"user"}},          // the user's entry hides the library's
        {true, false, {"user"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.userNames) + std::to_string(c.libraryWritable));
        EXPECT_EQ(MapFileOrder(c.userNames, c.libraryWritable, "user", "lib"), c.order);
    }
    EXPECT_EQ(MapFileOrder(false, false, "", "lib"), std::vector<std::string>{});
}

// Through the window: a COM number that the user's map names shows its device beside it; mapping
// it to a device of the list writes the user's map, which the library then opens, and the line
// connects.
class PortMapWindow : public ConnectionTest {
protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        ASSERT_TRUE(home.isValid());
        ::setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
        QDir().mkpath(home.filePath("TarvexApp"));
        userMap = home.filePath("TarvexApp/TarvexDll.ini");
    }
    void TearDown() override {
        ConnectionTest::TearDown();
        if (front) front->stop();
        ::unsetenv("XDG_CONFIG_HOME");
        SetSerialDeviceRoots({}, {});
    }
    QTemporaryDir home;
    QString userMap;
    std::unique_ptr<tarvex::sim::PtyFront> front;
};

TEST_F(PortMapWindow, ACommNumberIsMappedFromTheDialogAndTheLineOpens) {
    tarvex::sim::Scenario::demo(line);
    front = std::make_unique<tarvex::sim::PtyFront>(line, tarvex::sim::PtyOptions{});
    std::string error;
    ASSERT_TRUE(front->start(&error)) << error;
    // The machine's devices, as the dialog finds them: an adapter that is the simulated line.
    QTemporaryDir root;
    QDir().mkpath(root.filePath("dev"));
    QFile::link(QString::fromStdString(front->slavePath()), root.filePath("dev/ttyUSB0"));
    SetSerialDeviceRoots(root.filePath("dev"), root.filePath("sys"));
    {
        std::ofstream(userMap.toStdString()) << "[Ports]\nCOM77=/dev/tarvex-unplugged\n";
    }

    core::LocationRecord& r = location("Workshop", core::kTypeDirect, "A");
    r.comm.port = 77;
    CommDialog comm(r.comm);
    comm.show();
    auto* port = comm.controlAs<QComboBox>(CommDialog::kIdPort);
    EXPECT_EQ(port->currentText(), " Com77:");
    EXPECT_EQ(port->itemData(76, CommDialog::kDeviceRole).toString(), "/dev/tarvex-unplugged");
    EXPECT_EQ(port->itemData(1, CommDialog::kDeviceRole).toString(), "/dev/ttyS1");
    EXPECT_EQ(comm.controlAs<QLabel>(CommDialog::kIdPortDevice)->toolTip(), "/dev/tarvex-unplugged");

    {  // the script ends before the connect opens its own dialogs
        testsupport::ModalScript script;
        script.run("Com Port Device", [&](QWidget* w) {
            auto* d = static_cast<PortDeviceDialog*>(w);
            EXPECT_EQ(d->controlAs<QLabel>(PortDeviceDialog::kIdNow)->text(), "Com77: /dev/tarvex-unplugged");
            EXPECT_EQ(d->devices()->lines(), QStringList{root.filePath("dev/ttyUSB0")});
            testsupport::findButton(w, "OK")->click();
        });
        comm.command(CommDialog::kIdMapPort);
        ASSERT_TRUE(script.finish());
    }
    EXPECT_TRUE(Slurp(userMap).contains("COM77=" + root.filePath("dev/ttyUSB0"))) << Slurp(userMap).toStdString();
    EXPECT_EQ(comm.controlAs<QLabel>(CommDialog::kIdPortDevice)->toolTip(), root.filePath("dev/ttyUSB0"));
    comm.command(ui::IdOk);
    EXPECT_EQ(r.comm.port, 77);

    openWindow();
    connectThroughDialog(2);
    expectConnectedLook("Workshop");
}

}  // namespace
