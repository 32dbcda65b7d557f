// Status codes of the link library's terminal calls and the texts the History shows for them.
#pragma once

namespace core {

// "<OK>" for 1 ... "<NONE>" for 9, "<ERROR>", "<LENGTH>", "<TIMEOUT>" for 128..130; nullptr for
// every other code, 0 among them (such a code records no status line).
const char* StatusText(int code);

}  // namespace core
