// The windows pace their block copies with the steps' own pacer, so that a copy from the
// command line keeps the same gaps.
#pragma once

#include "ops/block_pacer.h"

namespace ui {

using ops::BlockPacer;
using ops::TickCount;

}  // namespace ui
