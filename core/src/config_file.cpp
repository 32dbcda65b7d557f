#include "core/config_file.h"

#include "core/platform.h"
#include "core/replace_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace core {

std::string ConfigPathForProgram(const std::string& programPath) {
    fs::path p(programPath);
    p.replace_extension(".cfg");
    return p.string();
}

bool FolderWritable(const std::string& path) {
    std::error_code ec;
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty()) folder = ".";
    if (!fs::is_directory(folder, ec)) return false;
    // A copy installed by the package manager keeps its files in the user's folder even when
    // the superuser runs it, so that no file the package does not own is left behind in its
    // program folder.
    if (InPackageTree(fs::absolute(folder, ec).lexically_normal().string())) return false;
    const fs::path probe = folder / (".tarvex-probe-" + std::to_string(ProcessId()));
    std::FILE* f = std::fopen(probe.string().c_str(), "wb");
    if (!f) return false;
    std::fclose(f);
    fs::remove(probe, ec);
    return true;
}

std::string ConfigReadPath(const ConfigPaths& paths) {
    std::error_code ec;
    if (!paths.user.empty() && !FolderWritable(paths.beside) && fs::is_regular_file(paths.user, ec))
        return paths.user;
    return paths.beside;
}

std::string ConfigWritePath(const ConfigPaths& paths) {
    if (FolderWritable(paths.beside) || paths.user.empty()) return paths.beside;
    return paths.user;
}

bool ReadConfiguration(ConfigBlock& block, const std::string& path) {
    std::memset(&block, 0, sizeof block);
    bool whole = false;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        whole = std::fread(&block, 1, sizeof block, f) == sizeof block;
        std::fclose(f);
        if (!whole) std::memset(&block, 0, sizeof block);
    }
    if (block.currentIndex < 0 || block.currentIndex >= kLocationCount) block.currentIndex = 0;
    return whole;
}

bool ReadConfiguration(ConfigBlock& block, const ConfigPaths& paths) {
    return ReadConfiguration(block, ConfigReadPath(paths));
}

bool WriteConfiguration(const ConfigBlock& block, const std::string& path) {
    // A name nobody can know beforehand, made new: no one can plant a link where the
    // configuration is written.
    return ReplaceFileWhole(path, ".tmp", std::string_view(reinterpret_cast<const char*>(&block), sizeof block));
}

std::string WriteConfiguration(const ConfigBlock& block, const ConfigPaths& paths) {
    if (FolderWritable(paths.beside) && WriteConfiguration(block, paths.beside)) return paths.beside;
    if (paths.user.empty()) return {};
    std::error_code ec;
    fs::create_directories(fs::path(paths.user).parent_path(), ec);
    return WriteConfiguration(block, paths.user) ? paths.user : std::string();
}

}  // namespace core
