#include "ops/local_write.h"

#include <filesystem>
#include <random>
#include <system_error>

namespace ops {

namespace fs = std::filesystem;

namespace {

// A name beside the target that no listing mistakes for a copied file and no two copies share.
std::string TemporaryNameFor(const fs::path& target, unsigned attempt) {
    static thread_local std::mt19937 draw{std::random_device{}()};
    const unsigned mark = static_cast<unsigned>(draw()) ^ attempt;
    return "." + target.filename().string() + "." + std::to_string(mark) + ".part";
}

}  // namespace

bool LocalPathTaken(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(fs::path(path), ec);
    return !ec && status.type() != fs::file_type::not_found && status.type() != fs::file_type::none;
}

LocalFileReplacement::~LocalFileReplacement() { discard(); }

bool LocalFileReplacement::create(const std::string& target) {
    discard();
    const fs::path path(target);
    if (path.filename().empty()) return false;
    for (unsigned attempt = 0; attempt < 8; ++attempt) {
        const std::string temp = (path.parent_path() / TemporaryNameFor(path, attempt)).string();
        // Never a name that is there already: a link planted under it would be written through.
        if (LocalPathTaken(temp)) continue;
        file_ = std::fopen(temp.c_str(), "wb");
        if (!file_) return false;
        target_ = target;
        temp_ = temp;
        return true;
    }
    return false;
}

bool LocalFileReplacement::handOver() {
    if (!file_) return false;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed) discard();
    return closed;
}

bool LocalFileReplacement::commit() {
    if (temp_.empty()) return false;
    const bool flushed = !file_ || std::fflush(file_) == 0;
    const bool closed = !file_ || std::fclose(file_) == 0;
    file_ = nullptr;
    std::error_code ec;
    if (flushed && closed) fs::rename(fs::path(temp_), fs::path(target_), ec);
    if (!flushed || !closed || ec) {
        discard();
        return false;
    }
    temp_.clear();
    return true;
}

void LocalFileReplacement::discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) {
        std::error_code ec;
        fs::remove(fs::path(temp_), ec);
        temp_.clear();
    }
}

}  // namespace ops
