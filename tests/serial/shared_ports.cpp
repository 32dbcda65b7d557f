/*
 * Adds one COM line to the ports file on construction and takes it out on destruction, both by
 * rewriting the file under a lock, or removing it once no other lines are left.
 */
#include "shared_ports.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace tarvex::test {

namespace {
const std::string kIni = std::string(TARVEX_BINARY_DIR) + "/bin/TarvexDll.ini";
}

SharedPortsEntry::SharedPortsEntry(int port, const std::string& device) : port_(port) { edit(&device); }

SharedPortsEntry::~SharedPortsEntry() { edit(nullptr); }

void SharedPortsEntry::edit(const std::string* device) {
    // A separate lock file is needed because the rename below replaces the ini file itself.
    const int lock = ::open((kIni + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    // The '=' keeps COM7 from matching COM70.
    const std::string key = "COM" + std::to_string(port_) + "=";
    std::vector<std::string> keep;
    {
        std::ifstream in(kIni);
        std::string line;
        while (std::getline(in, line))
            if (line != "[Ports]" && line.rfind(key, 0) != 0) keep.push_back(line);
    }
    if (device) keep.push_back(key + *device);
    if (keep.empty()) {
        std::remove(kIni.c_str());
    } else {
        const std::string tmp = kIni + ".tmp" + std::to_string(::getpid());
        {
            std::ofstream out(tmp, std::ios::trunc);
            out << "[Ports]\n";
            for (const auto& l : keep) out << l << "\n";
        }
        // Renaming a finished file over the ini means a reader never sees it half written.
        std::rename(tmp.c_str(), kIni.c_str());
    }
    if (lock >= 0) ::close(lock);
}

}  // namespace tarvex::test
