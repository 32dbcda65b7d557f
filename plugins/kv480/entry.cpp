// Kv480Dev's side of the ToolBox contract.
#include "kit/toolbox_entry.h"
#include "kv480_window.h"

TARVEX_TOOLBOX_STRINGS("KV480\t\nDevice Config")
TARVEX_TOOLBOX_ENTRY(kv480::Kv480Window)
