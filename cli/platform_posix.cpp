/*
 * Answers through isatty, the /proc link and environment variables; a path that cannot be found
 * comes back as an empty string.
 */
#include "platform.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace cli {

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::string ProgramPath() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : self.string();
}

std::string UserConfigFolder() {
    // An empty XDG_CONFIG_HOME is passed over like an unset one.
    if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c) return c;
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config";
    return {};
}

}  // namespace cli
