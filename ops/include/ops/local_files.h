// The local directory as the Exchange panel lists it, and the rule for turning a name that a
// terminal reported into a local path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ops {

struct LocalFile {
    std::string name;  // the short alias when the file system has one, else the long name
    int month = 0;     // calendar date of the last write, in UTC
    int day = 0;
    int year = 0;
    int32_t size = 0;  // the low 32 bits of the size, read as a signed number
};

// Files only, one per call; directories are passed over, and so are names that a list line
// cannot carry (holding a TAB, a vertical tab or another control character) and the temporary
// files of copies in progress (IsCopyInProgressName).
class LocalDirectoryListing {
public:
    // false when the directory cannot be listed (missing, unreadable).
    bool open(const std::string& directory);
    // The next file; false at the end.
    bool next(LocalFile& file);

private:
    std::filesystem::directory_iterator it_;
    bool open_ = false;
};

// The local line data of the file at path; none when it is missing or a directory.
std::optional<LocalFile> LookUpLocalFile(const std::string& path);

// The name the list shows: the 8.3 alias where the file system keeps one. Linux file systems
// keep none, so this is the long name.
std::string ShortAlias(const std::filesystem::path& path);

// A terminal's file name becomes part of a local path only when it cannot leave the directory:
// not empty, no separator of either kind, no drive part, not "." or "..", no control character.
bool IsSafeLocalName(std::string_view name);

// The directory text followed by the name; a separator is put between them when the directory
// does not end with one.
std::string JoinLocalPath(std::string_view directory, std::string_view name);

}  // namespace ops
