// The connection lifecycle of the main window: the pieces of connect and disconnect that other
// parts of the host reuse.
#pragma once

namespace host {

class MainWindow;

// The disconnected look: caption "Welcome", directory field, both lists and the History empty,
// the wide view off (both toggles "M", the lists at their own rectangles, the panel's controls
// shown) and the controls of the disconnected state.
void ResetWindow(MainWindow& w);

// The last step of a connect: the local refresh (1010), then the terminal refresh (1008) with the
// just-connected flag raised, so that it may offer the auto-baud search (RunAutoBaudDialog).
void RefreshAfterConnect(MainWindow& w);

}  // namespace host
