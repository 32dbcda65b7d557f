// Kv450Dev's side of the ToolBox contract.
#include "kit/toolbox_entry.h"
#include "kv450_window.h"

TARVEX_TOOLBOX_STRINGS("KV450\t\nDevice && UPS Battery Config")
TARVEX_TOOLBOX_ENTRY(kv450::Kv450Window)
