#include "ops/state_folder.h"

#include <cstdlib>
#include <string>

namespace ops {

namespace {

// A variable that is set and not empty; XDG says an empty one counts as unset.
const char* Variable(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

}  // namespace

std::filesystem::path StateFolder() {
    namespace fs = std::filesystem;
    if (const char* state = Variable("XDG_STATE_HOME")) return fs::path(state) / "TarvexApp";
    if (const char* home = Variable("HOME")) return fs::path(home) / ".local" / "state" / "TarvexApp";
    if (const char* local = Variable("LOCALAPPDATA")) return fs::path(local) / "TarvexApp";
    return {};
}

}  // namespace ops
