/*
 * Makes the tests' pipes and symbolic links through POSIX calls, reduced to success or failure,
 * and names two device files.
 */
#include "system.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vornatest {

bool makeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

bool makeAlias(const std::string& target, const std::string& alias)
{
    return ::symlink(target.c_str(), alias.c_str()) == 0;
}

std::string sinkDevice() { return "/dev/null"; }
std::string fullDevice() { return "/dev/full"; }

} // namespace vornatest
