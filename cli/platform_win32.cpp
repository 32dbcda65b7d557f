// What tarvex asks of Windows.
#include "platform.h"

#include <cstdio>
#include <cstdlib>
#include <io.h>
#include <windows.h>

namespace cli {

bool StderrIsTerminal() { return ::_isatty(::_fileno(stderr)) != 0; }

std::string ProgramPath() {
    char path[MAX_PATH * 4];
    const DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof path);
    return n == 0 || n >= sizeof path ? std::string() : std::string(path, n);
}

// Where the window program's Qt keeps its per-user configuration on Windows (the local, not the
// roaming, application data), so that both read the same copy.
std::string UserConfigFolder() {
    if (const char* a = std::getenv("LOCALAPPDATA"); a && *a) return a;
    return {};
}

}  // namespace cli
