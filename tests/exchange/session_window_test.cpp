// A whole session as an operator has it: connect to the demo line through the Connect dialog,
// see every terminal and the local folder, copy a file each way, delete one on each side, widen
// each list, disconnect.
#include "exchange_fixture.h"

#include "connect_dialog.h"

// The fixture's connect() is not used here: the test starts the server, fills the configuration
// and builds the window itself, so that the connection is made by the Connect dialog and its
// refreshes.
TEST_F(ExchangeWindow, OperatorSessionOnTheDemoLine) {
    tarvex::sim::Scenario::demo(line);
    writeLocal("SEND.TXT", "to the terminal\r\n");
    server = std::make_unique<tarvex::sim::Server>(line);
    // Port 0 lets the system pick a free port, so the number must be read back here before it can
    // go into the location record.
    const int port = server->startTcp(0);
    ASSERT_GT(port, 0);
    ASSERT_NE(Tarvex_Init(&ctx), 0);
    config = std::make_unique<core::ConfigBlock>();
    std::memset(config.get(), 0, sizeof *config);
    // After the zero fill, 0 would name locations[0]; -1 names no record.
    config->currentIndex = -1;
    core::LocationRecord& rec = config->locations[0];
    rec.type = core::kTypeTcpIp;
    core::SetFieldText(rec.name, "Demo line");
    core::SetFieldText(rec.ipAddress, "127.0.0.1");
    core::SetFieldText(rec.port, std::to_string(port));
    core::SetFieldText(rec.timeout, "1");
    core::SetFieldText(rec.directory, (dir / "").string());
    for (char a : std::string("ABCDE")) rec.addressFlags[core::AddressIndexChecked(a)] = 1;
    window = std::make_unique<host::MainWindow>(*config, ctx, nullptr, timing);  // the short refresh wait
    window->show();

    {
        testsupport::ModalScript script;
        script.run(Q("Connect..."), [](QWidget* w) {
            auto* d = qobject_cast<host::ConnectDialog*>(w);
            ASSERT_NE(d, nullptr);
            d->locations()->setSelectedLine(0);
            d->command(ui::IdOk);
        });
        // Connecting is expected to bring this window up twice. The empty handlers press nothing,
        // so each must close by itself.
        script.run(Q("Refresh..."), [](QWidget*) {});
        script.run(Q("Refresh..."), [](QWidget*) {});
        window->command(host::kIdConnect);
        ASSERT_TRUE(script.finish());
    }
    // With connect() left out, the flag is kept by hand: taken from the open line here and cleared
    // after Disconnect.
    connected = ctx.lineOpen != 0;
    ASSERT_TRUE(connected);
    EXPECT_EQ(window->windowTitle(), Q("Demo line"));
    EXPECT_EQ(localNames(), QStringList{Q("SEND.TXT")});
    for (char a : std::string("ABCDE")) {
        const int header = terminal()->findPrefix(QString(QLatin1Char(a)) + Q(":\\\r"));
        ASSERT_GE(header, 0) << a;
        // The prefix takes four characters, so more than 6 means at least three of version text.
        EXPECT_GT(terminal()->text(header).size(), 6) << "version of " << a;
    }
    EXPECT_EQ(terminal()->selectedLine(), 0);

    // "<-": SEND.TXT to the KV450 at B.
    {
        testsupport::ModalScript script;
        script.run(Q("Downloading..."), [](QWidget*) {});
        select(local(), Q("SEND.TXT\t"));
        select(terminal(), Q("B:\\\r"));
        window->command(host::kIdDownload);
        EXPECT_TRUE(script.finish());
    }
    EXPECT_EQ(terminalFile('B', "SEND.TXT"), std::string("to the terminal\r\n"));
    // 17 is the length of the text sent: 15 characters, then CR and LF.
    EXPECT_GE(terminal()->findPrefix(Q("B:\\SEND.TXT\v17")), 0);

    // "->": the first file of B with information to the local folder.
    const int first = terminal()->findPrefix(Q("B:\\\r")) + 1;
    const QString fileLine = terminal()->text(first);
    // mid(3) drops "B:\" and the section ends at the vertical tab: "B:\SEND.TXT\v17" would give
    // "SEND.TXT".
    const QString name = fileLine.mid(3).section(QLatin1Char('\v'), 0, 0);
    ASSERT_TRUE(fileLine.contains(QLatin1Char('\v')));
    {
        testsupport::ModalScript script;
        script.run(Q("Uploading..."), [](QWidget*) {});
        terminal()->setSelectedLine(first);
        window->command(host::kIdUpload);
        EXPECT_TRUE(script.finish());
    }
    EXPECT_EQ(readLocal(name.toStdString()), *terminalFile('B', name.toStdString()));
    EXPECT_TRUE(localNames().contains(name));

    // Delete one file on each side.
    {
        testsupport::ModalScript script;
        // One question for each delete below, the terminal's first, then the local one.
        script.press(Q("Deleting..."), Q("OK"));
        script.press(Q("Deleting..."), Q("OK"));
        select(terminal(), Q("B:\\SEND.TXT\v"));
        window->command(host::kIdDeleteTerminal);
        select(local(), Q("SEND.TXT\t"));
        window->command(host::kIdDeleteLocal);
        EXPECT_TRUE(script.finish());
    }
    EXPECT_FALSE(terminalFile('B', "SEND.TXT"));
    EXPECT_FALSE(fs::exists(dir / "SEND.TXT"));
    EXPECT_EQ(localNames(), QStringList{name});

    // Widen each list and restore it.
    for (int toggle : {host::kIdToggleTerminal, host::kIdToggleLocal}) {
        window->command(toggle);
        // The same command widens and restores, and both lists share this flag, so each round must
        // end with it false before the other list's turn.
        EXPECT_TRUE(window->state.listWidened);
        window->command(toggle);
        EXPECT_FALSE(window->state.listWidened);
    }

    window->command(host::kIdDisconnect);
    connected = false;
    EXPECT_EQ(terminal()->count(), 0);
    EXPECT_EQ(local()->count(), 0);
    EXPECT_EQ(window->windowTitle(), Q("Welcome"));
}
