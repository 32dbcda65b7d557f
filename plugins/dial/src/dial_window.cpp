#include "dial/dial_window.h"

#include "core/config_block.h"
#include "dial/modem_dialog.h"
#include "dial/modem_history.h"
#include "dial/modem_settings.h"
#include "dial/notification_dialog.h"
#include "kit/command_keys.h"
#include "kit/list_kit.h"
#include "kit/toolbox_entry.h"
#include "kit/toolbox_state.h"
#include "ui/block_pacer.h"
#include "ui/line_call.h"
#include "ui/line_list.h"
#include "ui/record_text.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

namespace dial {
namespace {

const char kWaitForCall[] = "ATS0=2";
const char kStopWaiting[] = "ATS0=0";
const char kNoModem[] = "No modem on this line: the command was not sent";

// One routine for both lists: the text on one line; the Command list shows its selection, the
// History never does.
void drawModemLine(QPainter& p, const ui::LineDrawItem& item, bool showSelection) {
    const ui::LineColours c = ui::lineColours(item, showSelection);
    p.fillRect(item.rect, c.background);
    p.setPen(c.text);
    ui::drawLineText(p, item.rect.adjusted(2, 0, 0, 0), item.text);
    ui::drawFocusMark(p, item);
}

}  // namespace

QStringList ModemCommandTexts() {
    QStringList texts = {QStringLiteral("Modem Wait for Call"), QStringLiteral("Modem Stop Waiting"),
                         QStringLiteral("Modem Initialize..."), QStringLiteral("Modem Dial phone number..."),
                         QStringLiteral("Modem Hangup...")};
    for (int i = 0; i <= 9; ++i) texts << QStringLiteral("Modem AT Command(%1)...").arg(i);
    return texts;
}

DialWindow::DialWindow(kit::ToolBoxState& state, DialTiming timing)
    : ui::Dialog(nullptr), state_(state), timing_(timing), link_(TarvexModemLink(state.link)), tick_(ui::TickCount),
      modulePath_(OwnModulePath()), timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("TOOLBOX"));
    // Moved and minimised; never resized or maximised.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Tool Box"));
    const QImage icon = kit::PluginIconImage();
    if (!icon.isNull()) setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    setFixedSizeDlu(376, 220);

    addGroup(QStringLiteral("Command"), 6, 6, 363, 82);
    ui::LineList* commands = addList(kIdCommandList, 12, 16, 351, 66);
    commands->setDrawFunction([](QPainter& p, const ui::LineDrawItem& item) { drawModemLine(p, item, true); });
    commands->setAccessibleName(QStringLiteral("Command"));

    addGroup(QStringLiteral("History"), 6, 90, 363, 106);
    ui::LineList* hist = addList(kIdHistoryList, 12, 102, 351, 87);
    hist->setSelectable(false);
    hist->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    hist->setDrawFunction([](QPainter& p, const ui::LineDrawItem& item) { drawModemLine(p, item, false); });
    hist->setAccessibleName(QStringLiteral("History"));

    addButton(kIdExit, QStringLiteral("Exit"), 327, 202, 42, 12);
    addLabel(kIdWaitLabel, QStringLiteral("Wait for Call"), 12, 202, 60, 12);

    // No terminal list in this tool.
    state_.terminalList = nullptr;
    state_.commandList = commands;
    state_.historyList = hist;

    // The History swallows typed characters and posts 2003 on Delete (the list does both).
    kit::FitListItemHeight(commands);
    kit::FitListItemHeight(hist);
    for (const QString& text : ModemCommandTexts()) commands->addLine(text);

    setWindowTitle(ui::FromRecordText(core::FieldText(state_.location.name)));
    kit::CentreInWorkArea(this);

    waitLabel()->hide();
    waiting_ = false;
    display_.addLine = &DialWindow::showModemLine;
    display_.target = this;
    timer_->setInterval(timing_.callTimerMs);
    timer_->setObjectName(QStringLiteral("timer%1").arg(kCallTimerId));
    connect(timer_, &QTimer::timeout, this, &DialWindow::callTimerTick);
    timer_->start();
    lastActivity_ = tick_();
}

DialWindow::~DialWindow() {
    timer_->stop();
    state_.commandList = nullptr;
    state_.historyList = nullptr;
}

ui::LineList* DialWindow::commandList() const { return controlAs<ui::LineList>(kIdCommandList); }
ui::LineList* DialWindow::history() const { return controlAs<ui::LineList>(kIdHistoryList); }
QLabel* DialWindow::waitLabel() const { return controlAs<QLabel>(kIdWaitLabel); }

void DialWindow::setClock(std::function<std::uint32_t()> tick) {
    tick_ = std::move(tick);
    lastActivity_ = tick_();
}

void DialWindow::closeBox() {
    waiting_ = false;
    endDialog(0);
}

void DialWindow::command(int id) {
    if (kit::HandleCommandKey(*this, {kIdCommandList, kIdExit, kCmdBase}, id, commandList(), history())) return;
    switch (id) {
        case kCmdWaitForCall:
            waitForCall();
            return;
        case kCmdStopWaiting:
            stopWaiting();
            return;
        default:
            if (id >= kCmdInitialize && id <= kCmdATLast) runStoredCommand(id);
            return;
    }
}

void TARVEX_CALL DialWindow::showModemLine(void* target, const char* text) {
    auto* self = static_cast<DialWindow*>(target);
    if (!self || !text) return;
    // Called from the line worker during a modem call: shown on the window's thread.
    const QString line = QString::fromLatin1(text);
    ui::OnWindowThread(self, [self, line] { AddHistoryLines(self->history(), line); });
}

EchoSource DialWindow::echoSource() {
    EchoSource s;
    s.echo = [this](char* buffer, int size) { return link_.echo ? link_.echo(buffer, size) : 0; };
    s.show = [this](const char* text) {
        const QString line = QString::fromLatin1(text);
        ui::OnWindowThread(this, [this, line] { AddHistoryLines(history(), line); });
    };
    s.tick = tick_;
    s.limitMs = timing_.echoLimitMs;
    return s;
}

int DialWindow::echoUntilAnswer() {
    const EchoSource source = echoSource();
    return ui::RunLineCall([&] { return EchoUntilAnswer(source, echo_); });
}

bool DialWindow::sendToModem(const char* text) {
    AddHistoryLines(history(), QLatin1String(text));
    // A location of another kind has no modem in front of its terminals: the text would go to
    // them, and a TCP/IP line answers the echo at once with nothing.
    const bool modemLine = state_.location.type == core::kTypeModem;
    if (modemLine && link_.atCmd && ui::RunLineCall([&] { return link_.atCmd(text); }) != 0) return true;
    // No modem took it (a line without one, a line that closed): there is no answer to wait for,
    // and no call to wait for either.
    AddHistoryLines(history(), QLatin1String(kNoModem));
    TrimHistory(history(), kHistoryLimit);
    return false;
}

void DialWindow::waitForCall() {
    if (waiting_) return;
    if (!sendToModem(kWaitForCall)) return;
    echoUntilAnswer();
    TrimHistory(history(), kHistoryLimit);
    waitLabel()->show();
    waiting_ = true;
}

void DialWindow::stopWaiting() {
    if (!waiting_) return;
    waitLabel()->hide();
    waiting_ = false;
    if (!sendToModem(kStopWaiting)) return;
    echoUntilAnswer();
    TrimHistory(history(), kHistoryLimit);
}

void DialWindow::runStoredCommand(int id) {
    ModemCommandRequest request;
    request.command = static_cast<std::uint16_t>(id);
    request.modulePath = modulePath_;
    if (RunModemDialog(request, this) != ui::IdOk) return;

    // Any confirmed command ends the wait; the modem is not told (no "ATS0=0").
    if (waiting_) {
        waitLabel()->hide();
        waiting_ = false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const char* text = request.text;
    // What the library's calls answer is shown by the library in the History; nothing more.
    if (id >= kCmdATFirst) {
        if (sendToModem(text)) echoUntilAnswer();
    } else if (id == kCmdInitialize) {
        if (link_.init) ui::RunLineCall([&] { link_.init(10000, &display_, echo_, kEchoBufferSize, text); });
    } else if (id == kCmdDial) {
        if (link_.dial) ui::RunLineCall([&] { link_.dial(60000, &display_, echo_, kEchoBufferSize, text, nullptr); });
    } else if (id == kCmdHangup) {
        if (link_.hangUp) ui::RunLineCall([&] { link_.hangUp(60000, &display_, echo_, kEchoBufferSize, text); });
    }
    TrimHistory(history(), kHistoryLimit);
    QApplication::restoreOverrideCursor();
}

void DialWindow::callTimerTick() {
    std::uint32_t now = tick_();
    if (now < lastActivity_) lastActivity_ = now;  // the counter wrapped
    if (now - lastActivity_ < timing_.quietBeforeDetectMs || !waiting_) return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    QLabel* label = waitLabel();
    const QString saved = label->text().left(15);
    label->setText(QStringLiteral("Detecting..."));
    label->repaint();
    // Clear while detecting, so that no tick starts a second detection.
    waiting_ = false;
    lastActivity_ = now;

    // Up to the echo limit (seconds) of listening for the call: off the window's thread.
    const EchoSource source = echoSource();
    const int answer = ui::RunLineCall([&] { return EchoLoop(source, echo_, lastActivity_, EchoUntil::PickedUp); });

    label->setText(saved);
    QApplication::restoreOverrideCursor();
    if (answer != kAnswerPickedUp) {
        waiting_ = true;
        lastActivity_ = tick_();
        return;
    }
    label->hide();
    NotificationDialog notification(nullptr);
    notification.exec();
}

}  // namespace dial
