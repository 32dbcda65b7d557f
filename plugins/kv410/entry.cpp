// Kv410Dev's side of the ToolBox contract.
#include "kit/toolbox_entry.h"
#include "kv410_window.h"

TARVEX_TOOLBOX_STRINGS("KV410\t\nDevice && Record Struct Config")
TARVEX_TOOLBOX_ENTRY(kv410::Kv410Window)
