// The exports of Hn700Dev: its texts and its entry point (the icon comes from the build).
#include "hn700_window.h"
#include "kit/toolbox_entry.h"

TARVEX_TOOLBOX_STRINGS("HN700\t\nVorna && Application")
TARVEX_TOOLBOX_ENTRY(hn700::Hn700Window)
