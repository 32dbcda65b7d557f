// The poll data file as a polling run opens it.
#pragma once

#include <cstdio>
#include <string>

namespace ops {

// The file name a polling run takes when the operator names none: in the location's directory.
inline constexpr const char* kDefaultPollFileName = "Poll.Dat";

// Append: the existing file, written from its end. Otherwise, or when there is none to append
// to, a new empty file. nullptr when neither can be opened.
std::FILE* OpenPollFile(const std::string& path, bool append);

}  // namespace ops
