// Reading and writing the configuration file.
//
// The file lives beside the program (the program path with its extension replaced by ".cfg").
// An installed copy may sit in a folder the user cannot write: then the file is kept in the
// user's configuration folder instead, and read from there first. The host works out both paths
// (ConfigPaths) and core decides between them, so the rule is the same for every caller.
//
// A write never truncates the old file in place: the block goes to a temporary file beside the
// target, which then replaces the target in one rename, so a crash mid-write leaves the old table.
#pragma once

#include "core/config_block.h"

#include <string>

namespace core {

struct ConfigPaths {
    std::string beside;  // the file beside the program
    std::string user;    // the same file in the user's configuration folder; may be empty
};

// The path beside the program: everything after the last "." of the file name replaced by
// "cfg", or ".cfg" appended when the name has no extension.
std::string ConfigPathForProgram(const std::string& programPath);

// True when a file can be created in the folder that would hold path. A folder below /usr never
// counts: there the package manager's files live, read-only whoever runs the program.
bool FolderWritable(const std::string& path);

// The file a read takes: beside, unless the program folder cannot be written and the user copy
// exists.
std::string ConfigReadPath(const ConfigPaths& paths);

// The file a write takes: beside when the program folder can be written, else the user copy.
// This is the file the program works on, the one to name when there is none yet.
std::string ConfigWritePath(const ConfigPaths& paths);

// Reads the configuration into block: zero block when the file is missing, unreadable or
// shorter than the block; bytes beyond the block ignored; an index outside 0..31 becomes 0.
// Returns true when a whole block was read.
bool ReadConfiguration(ConfigBlock& block, const std::string& path);
bool ReadConfiguration(ConfigBlock& block, const ConfigPaths& paths);

// Writes the whole block to path through a temporary file and a rename. Returns false (and
// leaves any old file as it was) when that fails.
bool WriteConfiguration(const ConfigBlock& block, const std::string& path);
// Writes beside the program when its folder can be written, else into the user copy (creating
// its folder). Returns the path written, or an empty string when nothing could be written.
std::string WriteConfiguration(const ConfigBlock& block, const ConfigPaths& paths);

}  // namespace core
