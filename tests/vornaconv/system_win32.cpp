#include "system.h"

#include <windows.h>

namespace vornatest {

bool makeFifo(const std::string&) { return false; }

// Symbolic links need a right most users lack on Windows; a hard link is the same file too.
bool makeAlias(const std::string& target, const std::string& alias)
{
    return ::CreateHardLinkA(alias.c_str(), target.c_str(), nullptr) != 0;
}

std::string sinkDevice() { return "NUL"; }
std::string fullDevice() { return {}; }

} // namespace vornatest
