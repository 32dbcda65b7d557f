// The main window, dialog 104 (window class "TARVEXMANAGER"): the Exchange panel, the Command
// list, the History and the operation buttons. It owns the main-window state for the whole run.
//
// Every command arrives in command(), which routes it to one handler member. The handlers live
// in one file per concern, so each piece of work adds its behaviour in its own file:
//   main_window.cpp   start-up look, routing, Exit, History (this file's own commands)
//   connection.cpp    1018 Connect, 1019 Disconnect, timer 100 keep-alive, modem hang-up
//   exchange.cpp      1001 directory, 1002/1003 widen, 1008/1010 refresh, 1009/1011 delete
//   transfer.cpp      1006 upload, 1007 download
//   polling.cpp       1016 polling
//   commands.cpp      1014 run, 1015 reset, 2004 Command list, 2104 set date and time
//   toolbox_host.cpp  1017 ToolBox
#pragma once

#include "auto_baud_dialog.h"
#include "core/config_block.h"
#include "modem_dialog.h"
#include "tarvex.h"
#include "ui/copy_window.h"
#include "ui/dialog.h"
#include "ui/refresh_dialog.h"

#include <QRect>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace ui {
class LineList;
class ToggleButton;
}  // namespace ui

namespace host {

// Controls and commands of the main window.
enum MainId : int {
    kIdDirectory = 1000,
    kIdChooseDirectory = 1001,
    kIdToggleTerminal = 1002,
    kIdToggleLocal = 1003,
    kIdTerminalList = 1004,
    kIdLocalList = 1005,
    kIdUpload = 1006,    // "->": terminal to PC
    kIdDownload = 1007,  // "<-": PC to terminal
    kIdRefreshTerminal = 1008,
    kIdDeleteTerminal = 1009,
    kIdRefreshLocal = 1010,
    kIdDeleteLocal = 1011,
    kIdCommandList = 1012,
    kIdHistory = 1013,
    kIdRun = 1014,
    kIdReset = 1015,
    kIdPolling = 1016,
    kIdToolBox = 1017,
    kIdConnect = 1018,
    kIdDisconnect = 1019,
    kIdExit = 1020,
    kCmdClearHistory = 1021,
    kCmdDeleteKey = 2003,
    kCmdRunCommand = 2004,
    kCmdSetDateTime = 2104,
};

inline constexpr int kKeepAliveTimerId = 100;
inline constexpr int kKeepAlivePeriodMs = 120000;
inline constexpr int kHistoryLimit = 1024;
// The code of the Command list's one entry; activating it sends 2100 + code.
inline constexpr int kCommandSetDateTime = 4;

// The main-window state: one for the run, reachable by every handler file.
struct MainState {
    MainState(core::ConfigBlock& c, TarvexContext& l) : config(c), link(l) {}

    core::ConfigBlock& config;                // edited in place, written at exit
    TarvexContext& link;                      // the run's link context
    core::LocationRecord* current = nullptr;  // the connected location; none while disconnected
    bool connected = false;                   // set by SetConnectedState
    std::uint16_t busy = 0;                   // raised while a command runs
    std::uint32_t activity = 0;               // bit 0: a command ran / a probe was answered
    bool justConnected = false;               // around the refresh that follows a connect
    QRect terminalRect;                       // the lists' own rectangles, in client coordinates
    QRect localRect;
    QRect panelRect;                          // top-left of the terminal list to bottom-right of the local list
    int columnWidth = 0;                      // client width of the terminal list
    bool listWidened = false;
    // Writes the configuration block to its file (atomically); set by the program's frame.
    // The locations are saved each time the user confirms a change, not only at the end.
    std::function<void()> saveConfig;
};

class MainWindow;

// Raises the busy counter and sets the activity mark for a command; lowers the counter on
// every way out.
class BusyScope {
public:
    explicit BusyScope(MainState& s) : s_(s) {
        ++s_.busy;
        s_.activity |= 1u;
    }
    ~BusyScope() { --s_.busy; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    MainState& s_;
};

// The waits of the main window; the program keeps these, a test may shorten them.
struct MainWindowTiming {
    int refreshStartWaitMs = ui::kRefreshStartWaitMs;  // the line settles before a refresh asks
    ModemDialog::Pauses modem{};                      // around the modem's dial and hang-up
    int autoBaudShowResultMs = AutoBaudDialog::kShowResultMs;  // the found rate stays in view
    int copyAnswerTimeoutMs = ui::CopyWindow::kTransferTimeout;  // held while a copy's window is open
};

class MainWindow : public ui::Dialog {
    Q_OBJECT
public:
    MainWindow(core::ConfigBlock& config, TarvexContext& link, QWidget* parent = nullptr,
               MainWindowTiming timing = {});
    ~MainWindow() override;

    MainState state;
    const MainWindowTiming& timing() const { return timing_; }

    void command(int id) override;

    // Enables the panel, the History and the operation buttons (on) or disables them (off),
    // switches Connect/Disconnect, stores the state and repaints the Command list.
    void SetConnectedState(bool on);
    // A sent line, a received line and the status line of status (none for 0 and codes without
    // a status text), each only when given.
    void RecordHistory(const std::optional<QString>& sent, const std::optional<QString>& received,
                       int status);
    // The same for single-byte texts from the link library; nullptr is none.
    void RecordHistory(const char* sent, const char* received, int status);
    void RecordInfo(const QString& text);

    ui::LineList* terminalList() const;
    ui::LineList* localList() const;
    ui::LineList* commandList() const;
    ui::LineList* history() const;
    QLineEdit* directoryEdit() const;
    ui::ToggleButton* toggle(int id) const;
    QPushButton* button(int id) const;
    QTimer& keepAliveTimer() { return keepAlive_; }

    // ---- handlers, one file per concern (see the top of this file) ----
    // connection.cpp
    void onConnect();
    void onDisconnect();
    void keepAliveTick();
    void hangUpModem();
    // A connected line that closed by itself (peer gone, device removed, carrier lost): back
    // to "Welcome", saying so.
    void noticeLostLine();
    // exchange.cpp
    void onChooseDirectory();
    void onToggleWide(int id);
    void onRefreshTerminals();
    void onRefreshLocal();
    void onDeleteTerminalFile();
    void onDeleteLocalFile();
    // transfer.cpp
    void onUpload();
    void onDownload();
    // polling.cpp
    void onPolling();
    // commands.cpp
    void onRun();
    void onReset();
    void onRunCommand();
    void onSetDateTime();
    // toolbox_host.cpp
    void onToolBox();
    // main_window.cpp
    void onExit();
    void onDeleteKey();
    void clearHistory();

private:
    void dispatch(int id);
    void buildControls();
    void initialise();

    QTimer keepAlive_;
    MainWindowTiming timing_;
};

}  // namespace host
