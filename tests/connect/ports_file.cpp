/*
 * Claims a COM number by adding a line to the ini file, and frees it by writing the file again
 * without that line. Constructor and destructor each read all lines, change the list in memory and
 * write the whole file back. Lock spans both the read and the write, so that two programs do not
 * pick the same number or drop each other's entries.
 */
#include "ports_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace {

const std::string kFolder = std::string(TARVEX_BINARY_DIR) + "/bin/";
const std::string kFile = kFolder + "TarvexDll.ini";

// The lock sits on a file of its own because WriteLines replaces the ini file by renaming; a lock
// on the ini would stay with the replaced file. Closing the descriptor releases it.
class Lock {
public:
    Lock() : fd_(::open((kFolder + ".TarvexDll.ini.lock").c_str(), O_CREAT | O_RDWR, 0644)) {
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~Lock() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_;
};

std::vector<std::string> ReadLines() {
    std::vector<std::string> lines;
    std::ifstream in(kFile);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

void WriteLines(const std::vector<std::string>& lines) {
    // The process id keeps the temporary name apart from other programs'. The inner block closes
    // the stream, flushing it, before the rename puts the file in place.
    const std::string tmp = kFile + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::trunc);
        for (const std::string& l : lines) out << l << "\n";
    }
    std::rename(tmp.c_str(), kFile.c_str());
}

// "COM101=/dev/x" gives 101; section headers and other lines give 0, which lies outside the range
// searched.
int NumberOf(const std::string& line) {
    if (line.rfind("COM", 0) != 0) return 0;
    return std::atoi(line.c_str() + 3);
}

}  // namespace

PortsFileEntry::PortsFileEntry(const std::string& device) {
    Lock lock;
    std::vector<std::string> lines = ReadLines();
    std::set<int> taken;
    bool section = false;
    for (const std::string& l : lines) {
        if (l == "[Ports]") section = true;
        taken.insert(NumberOf(l));
    }
    // Takes the lowest free number: with 100 and 102 taken, 101.
    for (int n = 100; n <= 128; ++n)
        if (!taken.count(n)) {
            number_ = n;
            break;
        }
    if (!number_) return;
    if (!section) lines.insert(lines.begin(), "[Ports]");
    // Entries go right after the section line, so they belong to it whatever follows.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "[Ports]") {
            lines.insert(lines.begin() + static_cast<long>(i) + 1,
                         "COM" + std::to_string(number_) + "=" + device);
            break;
        }
    WriteLines(lines);
}

PortsFileEntry::~PortsFileEntry() {
    // Without this check, number 0 would match every line that is not a COM entry and remove the
    // section header too.
    if (!number_) return;
    Lock lock;
    std::vector<std::string> lines = ReadLines();
    std::vector<std::string> kept;
    for (const std::string& l : lines)
        if (NumberOf(l) != number_) kept.push_back(l);
    WriteLines(kept);
}
