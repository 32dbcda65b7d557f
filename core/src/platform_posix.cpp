#include "core/platform.h"

#include <cstdlib>

#include <dlfcn.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace core {

std::string ModulePath(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) return {};
    std::error_code ec;
    const auto path = std::filesystem::absolute(info.dli_fname, ec);
    return ec ? std::string(info.dli_fname) : path.string();
}

std::string ModuleFolder(const void* address) {
    const std::string file = ModulePath(address);
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) return file.empty() ? std::string() : "./";
    return file.substr(0, slash + 1);
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

std::tm LocalTime(std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    return tm;
}

bool InPackageTree(const std::string& absoluteFolder) {
    return absoluteFolder == "/usr" || absoluteFolder.rfind("/usr/", 0) == 0;
}

std::string SystemErrorText(long err) {
    std::string s = std::system_category().message(int(err));
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '.')) s.pop_back();
    return s.empty() ? "error " + std::to_string(err) : s;
}

long ProcessId() { return long(::getpid()); }

bool SyncToDisk(std::FILE* f) { return ::fsync(::fileno(f)) == 0; }

}  // namespace core
