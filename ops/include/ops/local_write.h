// Writing a file into the local directory whole or not at all. A copy from a terminal goes
// into a temporary file beside its target; only a complete copy replaces the target, in one
// rename. Stop, a failed line or a full disk leave the old file as it was and nothing else.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace ops {

// Something is at path: a file, a directory, or a symbolic link, which counts whether its
// target exists or not (it is the link that a copy would replace).
bool LocalPathTaken(const std::string& path);

// The name of a copy's temporary file (LocalFileReplacement): "." + the target's name + "." +
// sixteen hex digits + ".part". A listing of the folder leaves such files out: they are copies in
// progress, not files of the user's.
bool IsCopyInProgressName(std::string_view name);

class LocalFileReplacement {
public:
    LocalFileReplacement() = default;
    LocalFileReplacement(const LocalFileReplacement&) = delete;
    LocalFileReplacement& operator=(const LocalFileReplacement&) = delete;
    ~LocalFileReplacement();  // discards what was not committed

    // Creates the temporary file in target's folder; false when it cannot be created.
    bool create(const std::string& target);
    // The temporary file, open for writing; nullptr before create and after the end.
    std::FILE* file() const { return file_; }
    const std::string& temporaryPath() const { return temp_; }

    // Closes the temporary file for a writer that opens it by its path itself; commit still
    // puts it in the target's place.
    bool handOver();

    // Flushes and closes the temporary file and renames it over the target. The rename
    // replaces a link at the target itself and never writes through it. false (the temporary
    // file removed, the target untouched) when any of it fails.
    bool commit();
    // Closes and removes the temporary file; the target stays as it was.
    void discard();

private:
    std::string target_;
    std::string temp_;
    std::FILE* file_ = nullptr;
};

}  // namespace ops
