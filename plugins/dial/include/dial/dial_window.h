// The modem tool's Tool Box window (dialog 102, window class "TOOLBOX"): the fifteen modem
// commands, a History of the raw modem text, and a watch for an incoming call while "Wait for
// Call" is in force.
#pragma once

#include "dial/echo_loop.h"
#include "dial/modem_link.h"
#include "ui/dialog.h"

#include <QStringList>

#include <cstdint>
#include <string>

class QLabel;
class QTimer;

namespace kit {
struct ToolBoxState;
}
namespace ui {
class LineList;
}

namespace dial {

enum DialWindowId : int {
    kIdCommandList = 1001,
    kIdHistoryList = 1002,
    kIdExit = 1003,
    kIdWaitLabel = 2005,
    kCmdBase = 4000,
    kCallTimerId = 200,
};

inline constexpr int kCallTimerMs = 1000;
inline constexpr std::uint32_t kQuietBeforeDetectMs = 2000;

// The pace of the call detection: timer 200's period, the quiet time before a detection and how
// long one detection listens. The tool runs at these; a test may run it faster.
struct DialTiming {
    int callTimerMs = kCallTimerMs;
    std::uint32_t quietBeforeDetectMs = kQuietBeforeDetectMs;
    std::uint32_t echoLimitMs = kEchoLimitMs;
};

// The Command list, command i running as 4000 + i.
QStringList ModemCommandTexts();

class DialWindow : public ui::Dialog {
    Q_OBJECT
public:
    explicit DialWindow(kit::ToolBoxState& state, DialTiming timing = {});
    ~DialWindow() override;

    void command(int id) override;

    ui::LineList* commandList() const;
    ui::LineList* history() const;
    QLabel* waitLabel() const;
    bool isWaiting() const { return waiting_; }

    // What the window talks to and how it tells time; the link library and the system tick
    // unless a test says otherwise.
    void setModemLink(ModemLink link) { link_ = std::move(link); }
    void setClock(std::function<std::uint32_t()> tick);
    void setModulePath(const std::string& path) { modulePath_ = path; }

    // One tick of timer 200: the call detection.
    void callTimerTick();

protected:
    void closeBox() override;

private:
    // Shows text in the History and sends it to the modem; false, with a History line saying
    // so, when no modem took it.
    bool sendToModem(const char* text);
    void waitForCall();
    void stopWaiting();
    void runStoredCommand(int id);
    int echoUntilAnswer();
    EchoSource echoSource();
    static void TARVEX_CALL showModemLine(void* target, const char* text);

    kit::ToolBoxState& state_;
    DialTiming timing_;
    ModemLink link_;
    std::function<std::uint32_t()> tick_;
    std::string modulePath_;
    QTimer* timer_;
    bool waiting_ = false;
    std::uint32_t lastActivity_ = 0;
    char echo_[kEchoBufferSize] = {};
    TarvexDisplay display_{};
};

}  // namespace dial
