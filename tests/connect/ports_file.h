// A COM number of the test's own in the ports file beside the link library (TarvexDll.ini), so
// that a location's serial port reaches a pseudo-terminal. Test programs that run side by side
// share the file: each takes a number nobody else holds, under a lock, and gives it back.
#pragma once

#include <string>

class PortsFileEntry {
public:
    // Maps a free COM number (100..128) to device; number() is 0 when none could be taken.
    explicit PortsFileEntry(const std::string& device);
    ~PortsFileEntry();
    PortsFileEntry(const PortsFileEntry&) = delete;
    PortsFileEntry& operator=(const PortsFileEntry&) = delete;

    int number() const { return number_; }

private:
    int number_ = 0;
};
