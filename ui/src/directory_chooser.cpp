/*
 * Keeps the state behind a directory picker, without any widgets: the current path, the drive it
 * lies on and the bracketed entries to show. Moves list the new directory into a local vector
 * first, then setPath replaces all three together. enter and applyTyped keep the old state when
 * the listing fails, whereas open and chooseDrive take the new path with an empty list. Drives and
 * the current path end in a separator, which the prefix comparison and the cutting of paths rely
 * on.
 */
#include "ui/directory_chooser.h"

#include "core/location_rules.h"
#include "ui/platform.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace ui {

namespace fs = std::filesystem;

const char DirectoryChooser::kSeparator = static_cast<char>(fs::path::preferred_separator);

namespace {

// Because drives end in a separator, "/mnt/a/" is no prefix of "/mnt/ab/".
bool StartsWithPath(const std::string& path, const std::string& prefix) {
    return path.size() >= prefix.size() && SamePathText(path.substr(0, prefix.size()), prefix);
}

std::string WithSeparator(std::string p) {
    if (p.empty() || p.back() != DirectoryChooser::kSeparator) p += DirectoryChooser::kSeparator;
    return p;
}

bool LessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // tolower is undefined for negative values, hence the casts for bytes from 0x80 up.
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

DirectoryChooser::DirectoryChooser(std::vector<std::string> drives, std::string defaultDirectory)
    : defaultDirectory_(std::move(defaultDirectory)) {
    for (std::string& d : drives) drives_.push_back(WithSeparator(std::move(d)));
}

std::string DirectoryChooser::DriveText(const std::string& drive) { return "[-" + drive + "-]"; }

// The longest matching root wins: with "/" and "/mnt/usb/", the path "/mnt/usb/x/" belongs to the
// second. Between equal roots the first stays; -1 when none matches.
int DirectoryChooser::driveOf(const std::string& path) const {
    int best = -1;
    for (size_t i = 0; i < drives_.size(); ++i)
        if (StartsWithPath(path, drives_[i]) &&
            (best < 0 || drives_[i].size() > drives_[static_cast<size_t>(best)].size()))
            best = static_cast<int>(i);
    return best;
}

bool DirectoryChooser::isDriveRoot(const std::string& dir) const {
    const int d = driveOf(dir);
    return d >= 0 && SamePathText(drives_[static_cast<size_t>(d)], dir);
}

// out is emptied even when false is returned, so callers that must keep their entries pass a
// separate vector.
bool DirectoryChooser::list(const std::string& dir, std::vector<std::string>& out) const {
    out.clear();
    std::error_code ec;
    fs::directory_iterator it(fs::path(dir), fs::directory_options::skip_permission_denied, ec);
    if (ec) return false;
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        // A separate error code lets an entry whose type can't be read be left out without ending
        // the loop.
        std::error_code typeError;
        if (it->is_directory(typeError)) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end(), LessNoCase);
    // Added after the sort so that it stays the first line; a drive root has no way up.
    if (!isDriveRoot(dir)) out.push_back("[..]");
    for (const std::string& n : names) out.push_back("[" + n + "]");
    return true;
}

void DirectoryChooser::setPath(const std::string& dir, std::vector<std::string> listed) {
    path_ = dir;
    drive_ = driveOf(dir);
    entries_ = std::move(listed);
}

// An empty path, or one on no known drive, falls back to the root of the drive holding the default
// directory, then to the first drive, and with no drives to the separator alone.
void DirectoryChooser::open(const std::string& stored) {
    std::string w = stored;
    int d = w.empty() ? -1 : driveOf(w);
    if (d < 0) {
        d = driveOf(WithSeparator(defaultDirectory_));
        if (d < 0 && !drives_.empty()) d = 0;
        w = d >= 0 ? drives_[static_cast<size_t>(d)] : std::string();
    }
    w = WithSeparator(w);
    std::vector<std::string> listed;
    list(w, listed);
    setPath(w, std::move(listed));
}

bool DirectoryChooser::enter(int i) {
    if (i < 0 || static_cast<size_t>(i) >= entries_.size()) return false;
    const std::string& e = entries_[static_cast<size_t>(i)];
    std::string next;
    if (e == "[..]") {
        // Stops at the drive's root even when that root has parent directories of its own, as
        // "/mnt/usb/" has.
        if (isDriveRoot(path_)) return false;
        // Cut after the separator that precedes the last directory name.
        const size_t cut = path_.find_last_of(kSeparator, path_.size() - 2);
        // For "/usr/lib/" the search starts at index 7, before the closing separator, and finds
        // index 4, which leaves "/usr/".
        if (cut == std::string::npos) return false;
        next = path_.substr(0, cut + 1);
    } else {
        // Drops the brackets: "[lib]" under "/usr/" gives "/usr/lib/". The length limit below
        // includes the closing separator.
        next = path_ + e.substr(1, e.size() - 2) + kSeparator;
        if (next.size() > kMaxPath) return false;
    }
    std::vector<std::string> listed;
    if (!list(next, listed)) return false;
    setPath(next, std::move(listed));
    return true;
}

bool DirectoryChooser::chooseDrive(int i) {
    if (i < 0 || static_cast<size_t>(i) >= drives_.size() || i == drive_) return false;
    const std::string& root = drives_[static_cast<size_t>(i)];
    std::vector<std::string> listed;
    // The result is ignored on purpose of the interface: an unreadable drive still becomes
    // current, with no entries.
    list(root, listed);
    setPath(root, std::move(listed));
    return true;
}

// Returns the path in force afterwards, whether or not the text was accepted; the caller compares
// it with what was typed.
std::string DirectoryChooser::applyTyped(const std::string& text) {
    const std::string t = WithSeparator(text);
    if (SamePathText(t, path_)) {
        // Takes over the typed spelling, which on Windows may differ in case, without reading the
        // directory again.
        path_ = t;
        return path_;
    }
    // The form of a stored directory is core's rule, which tarvex location applies too.
    if (driveOf(t) >= 0 && !core::CheckDirectoryText(t)) {
        std::vector<std::string> listed;
        if (list(t, listed)) {
            setPath(t, std::move(listed));
            return path_;
        }
    }
    return path_;
}


}  // namespace ui
