/*
 * Builds the Tool Box window, fills its lists and routes its commands. The constructor makes three
 * lists, publishes them in the shared ToolBoxState and copies in the host's terminals and the
 * plug-in's command texts. After that, command() first offers an id to HandleCommandKey(), which
 * turns the selected row into 4000 plus its index; that id comes back through command() and
 * reaches runCommand().
 */
#include "kit/toolbox_window.h"

#include "core/config_block.h"
#include "kit/list_kit.h"
#include "kit/toolbox_entry.h"
#include "kit/toolbox_state.h"
#include "ui/exchange_lines.h"
#include "ui/line_list.h"
#include "ui/record_text.h"

#include <QIcon>
#include <QPixmap>

namespace kit {

ToolBoxWindow::ToolBoxWindow(ToolBoxState& state, const QStringList& commands)
    : ui::Dialog(nullptr), state_(state) {
    setObjectName(QStringLiteral("TOOLBOX"));
    // Moved and minimised; never resized or maximised.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Stands only until the location's name replaces it at the end of the constructor.
    setWindowTitle(QStringLiteral("Tool Box"));
    const QImage icon = PluginIconImage();
    if (!icon.isNull()) setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    setFixedSizeDlu(376, 220);

    addGroup(QStringLiteral("Terminals"), 6, 6, 210, 190);
    ui::LineList* terminals = addList(kIdTerminalList, 12, 18, 198, 170);
    terminals->setSorted(true);
    terminals->setDrawFunction(DrawTerminalLine);
    terminals->setAccessibleTextFunction(ui::TerminalLineAccessibleText);
    terminals->setAccessibleName(QStringLiteral("Terminals"));

    addGroup(QStringLiteral("Command"), 221, 6, 148, 82);
    // Must not be sorted: the row number is the command number that runCommand() gets.
    ui::LineList* cmds = addList(kIdCommandList, 227, 16, 136, 66);
    cmds->setDrawFunction(DrawCommandLine);
    cmds->setAccessibleName(QStringLiteral("Command"));

    addGroup(QStringLiteral("History"), 221, 90, 148, 106);
    ui::LineList* hist = addList(kIdHistory, 227, 102, 136, 87);
    ui::MakeHistoryList(hist);
    hist->setAccessibleName(QStringLiteral("History"));

    addButton(kIdExit, QStringLiteral("Exit"), 327, 202, 42, 12);

    // Code that is given only the state, such as SendDeviceSettings(), reaches the history through
    // these pointers.
    state_.terminalList = terminals;
    state_.commandList = cmds;
    state_.historyList = hist;

    // The History swallows typed characters and posts 2003 on Delete (the list does both).
    for (ui::LineList* l : {terminals, cmds, hist}) FitListItemHeight(l);

    // The host's terminals are copied once. With no host dialog, or no list 1004 in it, this list
    // stays empty.
    if (auto* host = ui::dialogOf(state_.hostWindow)) {
        if (auto* hostTerminals = host->controlAs<ui::LineList>(kIdTerminalList)) {
            for (const QString& line : hostTerminals->lines()) terminals->addLine(line);
        }
    }
    for (const QString& text : commands) cmds->addLine(text);

    setWindowTitle(ui::FromRecordText(core::FieldText(state_.location.name)));
    CentreInWorkArea(this);
}

ToolBoxWindow::~ToolBoxWindow() {
    // The lists go with the window; the state outlives it for the rest of the call.
    state_.terminalList = nullptr;
    state_.commandList = nullptr;
    state_.historyList = nullptr;
}

ui::LineList* ToolBoxWindow::terminalList() const { return controlAs<ui::LineList>(kIdTerminalList); }
ui::LineList* ToolBoxWindow::commandList() const { return controlAs<ui::LineList>(kIdCommandList); }
ui::LineList* ToolBoxWindow::history() const { return controlAs<ui::LineList>(kIdHistory); }

// Does nothing unless a plug-in overrides it.
void ToolBoxWindow::runCommand(int) {}

// Ends with 0, the same result the Exit button gives in HandleCommandKey().
void ToolBoxWindow::closeBox() {
    endDialog(0);
}

void ToolBoxWindow::command(int id) {
    if (HandleCommandKey(*this, {kIdCommandList, kIdExit, kCmdPluginBase}, id, commandList(), history())) return;
    // The upper limit follows the list: with three commands, 4000 to 4002 are accepted.
    if (id >= kCmdPluginBase && id < kCmdPluginBase + commandList()->count()) runCommand(id - kCmdPluginBase);
}

}  // namespace kit
