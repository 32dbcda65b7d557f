/*
 * Gives the program's folder below the user's state base, or an empty path without a base.
 */
#include "ops/state_folder.h"

#include "core/platform.h"

#include <string>

namespace ops {

std::filesystem::path StateFolder() {
    const std::string base = core::UserStateBase();
    if (base.empty()) return {};
    return std::filesystem::path(base) / "TarvexApp";
}

}  // namespace ops
