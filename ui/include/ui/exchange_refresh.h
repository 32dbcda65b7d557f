// The two refreshes of the Exchange panel, each run in the "Refresh..." dialog: the terminal
// list from the terminals of the location (version, then each file and its information), and
// the local list from the local directory. Both start from an empty list and end with the first
// line selected.
#pragma once

#include "ui/export.h"

#include "core/config_block.h"
#include "ops/acknowledge.h"
#include "tarvex.h"
#include "ui/refresh_dialog.h"

#include <QPoint>

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace ui {

class LineList;

struct TerminalRefreshSetup {
    TarvexContext* ctx = nullptr;
    LineList* list = nullptr;
    const core::Int32LE* addressFlags = nullptr;  // 32 flags in address order; non-zero: in use
    ops::Pause pause = ops::Pause::AsLineAsks;
    // Asked when a terminal did not answer its version: true when the caller brought it round
    // (the host's auto-rate setting) and the version is worth asking once more. May be empty.
    std::function<bool(char letter)> afterSilentVersion;
    int startWaitMs = kRefreshStartWaitMs;  // the pause before the first question
};

// Runs the terminal refresh modally over owner; topLeft in screen coordinates.
TARVEX_UI_API void RunTerminalRefresh(QWidget* owner, const QPoint& topLeft, const TerminalRefreshSetup& setup);

// Runs the local refresh of directory into list modally over owner.
TARVEX_UI_API void RunLocalRefresh(QWidget* owner, const QPoint& topLeft, LineList* list,
                     const std::string& directory, int startWaitMs = kRefreshStartWaitMs);

// The local list's line of a file at path, as the local refresh forms it; empty when there is
// no such file or it is a directory.
TARVEX_UI_API std::string LocalLineOfPath(const std::string& path);

}  // namespace ui
