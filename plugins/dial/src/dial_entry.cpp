// What the plug-in library exports: its texts, and the entry point that runs the modem tool.
// Icon 101 comes from the build (tarvex_add_plugin ... ICON).
#include "dial/dial_window.h"
#include "kit/toolbox_entry.h"

TARVEX_TOOLBOX_STRINGS("Modem\t\nModem Tool")
TARVEX_TOOLBOX_ENTRY(dial::DialWindow)
