// A whole location record as the dialogs would have left it: its kind of line is one the
// dialogs offer, the fields that kind needs are filled in (ops/line_type.h), and every rule of
// core/location_rules.h holds. What `tarvex location` and a locations import ask before writing.
#pragma once

#include "core/location_rules.h"

#include <optional>

namespace ops {

std::optional<core::LocationRefusal> CheckLocation(const core::LocationRecord& record);

}  // namespace ops
