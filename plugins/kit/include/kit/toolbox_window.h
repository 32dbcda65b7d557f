// The Tool Box window of the fixed-terminal plug-ins, dialog 102 (window class "TOOLBOX"):
// the host's terminals, the plug-in's commands and a History of every exchange. A plug-in
// derives from it, gives its command texts and runs command i in runCommand(i).
#pragma once

#include "kit/command_keys.h"
#include "ui/dialog.h"

#include <QStringList>

namespace ui {
class LineList;
}

namespace kit {

struct ToolBoxState;

enum ToolBoxWindowId : int {
    kIdTerminalList = 1004,
    kIdCommandList = 1012,
    kIdHistory = 1013,
    kIdExit = 1020,
    kCmdPluginBase = 4000,
};

class ToolBoxWindow : public ui::Dialog {
    Q_OBJECT
public:
    // commands: the fixed texts of the Command list, command i being the i-th.
    ToolBoxWindow(ToolBoxState& state, const QStringList& commands);
    ~ToolBoxWindow() override;

    void command(int id) override;

    ToolBoxState& state() const { return state_; }
    ui::LineList* terminalList() const;
    ui::LineList* commandList() const;
    ui::LineList* history() const;

protected:
    // The plug-in's command i (0-based), run from the posted command 4000 + i.
    virtual void runCommand(int i);
    void closeBox() override;

private:
    ToolBoxState& state_;
};

}  // namespace kit
