// One COM line in the ports file beside the link library of the build tree, for tests whose code
// links that library directly (the host's windows). Tests running side by side each keep their
// own COM number; the file is edited under a lock and the line taken out again at the end.
#pragma once

#include <string>

namespace tarvex::test {

class SharedPortsEntry {
public:
    SharedPortsEntry(int port, const std::string& device);
    ~SharedPortsEntry();
    SharedPortsEntry(const SharedPortsEntry&) = delete;
    SharedPortsEntry& operator=(const SharedPortsEntry&) = delete;

private:
    void edit(const std::string* device);
    int port_;
};

}  // namespace tarvex::test
