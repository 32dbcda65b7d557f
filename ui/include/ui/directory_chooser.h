// What the Choose Directory dialog shows and how its working path moves: the working path always
// ends with the native separator, lies on one of the listed drives, and only becomes a path that
// could be listed. Kept apart from the widgets so the path rules can be tried on their own.
//
// On this platform the "drives" are the file-system roots and the mounted volumes, each given as
// a path ending with the separator ("/", "/media/usb/"). A path belongs to the drive that is its
// longest leading part.
#pragma once

#include "core/location_rules.h"
#include "ui/export.h"

#include <string>
#include <vector>

namespace ui {

class TARVEX_UI_API DirectoryChooser {
public:
    // The longest working path the directory field of a location holds.
    static constexpr size_t kMaxPath = core::kMaxDirectory;
    static const char kSeparator;

    // drives: the drive roots, each ending with the separator. defaultDirectory: where to start
    // when the given path lies on no listed drive (its drive's root is taken).
    DirectoryChooser(std::vector<std::string> drives, std::string defaultDirectory);

    // The drive list's texts: "[-" the drive "-]".
    static std::string DriveText(const std::string& drive);
    const std::vector<std::string>& drives() const { return drives_; }

    // Starts on a stored path (possibly empty): its drive, or the default directory's drive root.
    void open(const std::string& stored);

    const std::string& path() const { return path_; }
    int drive() const { return drive_; }
    // The directory list's texts: "[..]" first unless at a drive root, then "[name]" per
    // subdirectory, sorted without regard to case.
    const std::vector<std::string>& entries() const { return entries_; }

    // Double-click on entry i: "[..]" goes up (nothing at a drive root), another goes down.
    // False when nothing changed.
    bool enter(int i);
    // Another drive chosen: its root becomes the working path. False when nothing changed.
    bool chooseDrive(int i);
    // The edit's text when it loses the focus: becomes the working path when it is an existing
    // directory on a listed drive (a missing final separator is added; ".." followed by a
    // separator is refused); otherwise the working path stays. Returns what the edit shows next.
    std::string applyTyped(const std::string& text);

    // The drive a path belongs to, or -1.
    int driveOf(const std::string& path) const;

private:
    bool list(const std::string& dir, std::vector<std::string>& out) const;
    bool isDriveRoot(const std::string& dir) const;
    void setPath(const std::string& dir, std::vector<std::string> listed);

    std::vector<std::string> drives_;
    std::string defaultDirectory_;
    std::string path_;
    int drive_ = -1;
    std::vector<std::string> entries_;
};

// The drives of this machine: the roots and mounted volumes that can be listed.
TARVEX_UI_API std::vector<std::string> SystemDrives();

}  // namespace ui
