/*
 * Lists the files of a local directory, looks up single ones, and checks and joins names. After a
 * successful open, each call of next returns one more file until it gives false. The listing and
 * LookUpLocalFile both build their records with DescribeFile, so a file looks the same either way;
 * only the listing leaves out copies still in progress.
 */
#include "ops/local_files.h"

#include "ops/local_write.h"

#include <chrono>
#include <system_error>

namespace ops {

namespace fs = std::filesystem;

namespace {

bool HasControlCharacter(std::string_view name) {
    // Read as unsigned, bytes from 0x80 up, as in UTF-8 names, do not turn negative and pass for
    // control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

std::optional<LocalFile> DescribeFile(const fs::directory_entry& entry) {
    std::error_code ec;
    // An entry whose kind cannot be determined is left out along with the directories.
    if (entry.is_directory(ec) || ec) return std::nullopt;
    LocalFile file;
    file.name = ShortAlias(entry.path());
    if (file.name.empty() || HasControlCharacter(file.name)) return std::nullopt;

    const auto size = entry.file_size(ec);
    const uint64_t bytes = ec ? 0 : static_cast<uint64_t>(size);
    // Only the low 32 bits are kept, and the field is signed: 3221225472 bytes appear as
    // -1073741824. A size that cannot be read appears as 0.
    file.size = static_cast<int32_t>(static_cast<uint32_t>(bytes & 0xffffffffu));

    const auto written = entry.last_write_time(ec);
    // If the time cannot be read, the date fields keep their initial values and the file is still
    // listed.
    if (!ec) {
        // The time stamp as the file system keeps it (UTC), without turning it into local time.
        const auto utc = std::chrono::file_clock::to_sys(written);
        const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(utc)};
        file.year = static_cast<int>(date.year());
        file.month = static_cast<int>(static_cast<unsigned>(date.month()));
        file.day = static_cast<int>(static_cast<unsigned>(date.day()));
    }
    return file;
}

}  // namespace

bool LocalDirectoryListing::open(const std::string& directory) {
    std::error_code ec;
    it_ = fs::directory_iterator(fs::path(directory), fs::directory_options::skip_permission_denied,
                                 ec);
    open_ = !ec;
    return open_;
}

bool LocalDirectoryListing::next(LocalFile& file) {
    if (!open_) return false;
    std::error_code ec;
    while (it_ != fs::directory_iterator()) {
        // Copied, because moving the iterator on would invalidate a reference to its entry.
        const fs::directory_entry entry = *it_;
        // Moving on before the checks lets both the continue and the return leave it_ at the next
        // entry.
        it_.increment(ec);
        // An error while moving on ends the listing, but the entry already copied is still
        // considered.
        if (ec) it_ = fs::directory_iterator();
        if (IsCopyInProgressName(entry.path().filename().string())) continue;
        if (auto described = DescribeFile(entry)) {
            file = std::move(*described);
            return true;
        }
    }
    // Later calls return false at once until open succeeds again.
    open_ = false;
    return false;
}

// A missing path, a directory and a name with control characters all give nullopt.
std::optional<LocalFile> LookUpLocalFile(const std::string& path) {
    std::error_code ec;
    const fs::directory_entry entry(fs::path(path), ec);
    if (ec || !entry.exists(ec)) return std::nullopt;
    return DescribeFile(entry);
}

std::string ShortAlias(const fs::path& path) { return path.filename().string(); }

bool IsSafeLocalName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Both kinds of slash and the colon are refused on every platform, so neither "a/b" nor "C:x"
    // passes as a plain name.
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':') return false;
    return !HasControlCharacter(name);
}

std::string JoinLocalPath(std::string_view directory, std::string_view name) {
    std::string path(directory);
    // A '/' at the end counts as a separator on every platform. An empty directory gets none,
    // since that would turn a relative name into a path from the root.
    if (!path.empty() && path.back() != '/' && path.back() != static_cast<char>(fs::path::preferred_separator))
        path += static_cast<char>(fs::path::preferred_separator);
    path += name;
    return path;
}

}  // namespace ops
