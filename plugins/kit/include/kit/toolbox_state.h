// What one ToolBox call hands to its Tool Box window: the host's main window, link context and
// current location, and the window's three lists once it has made them. Built by RunToolBox for
// the length of the call; nothing of it outlives the call.
#pragma once

#include <cstdint>

class QWidget;
struct TarvexContext;
namespace core {
struct LocationRecord;
}
namespace ui {
class LineList;
}

namespace kit {

struct ToolBoxState {
    ToolBoxState(QWidget* host, TarvexContext& l, core::LocationRecord& loc, std::int32_t r)
        : hostWindow(host), link(l), location(loc), reserved(r) {}

    QWidget* hostWindow;                     // the host's main window (controls 1000, 1004, 1005)
    ui::LineList* terminalList = nullptr;    // control 1004 of the Tool Box window
    ui::LineList* commandList = nullptr;     // 1012 (1001 in the modem tool)
    ui::LineList* historyList = nullptr;     // 1013 (1002 in the modem tool)
    TarvexContext& link;                     // connected; every link call goes through it
    core::LocationRecord& location;          // its name and address flags are read
    std::int32_t reserved;                   // the fourth argument, kept and never read
};

}  // namespace kit
