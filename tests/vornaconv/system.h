// What the converter's tests ask of the system they run on: system_posix.cpp and
// system_win32.cpp answer it.
#pragma once

#include <string>

namespace vornatest {

// A FIFO at path; false where the system has none.
bool makeFifo(const std::string& path);
// A second name for a file: a symbolic link where anyone may make one, else a hard link.
bool makeAlias(const std::string& target, const std::string& alias);
// A device that takes every byte.
std::string sinkDevice();
// A device that takes no byte (the disk is full); empty where the system has none.
std::string fullDevice();

} // namespace vornatest
