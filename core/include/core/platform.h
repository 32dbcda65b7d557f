// The few things every deliverable asks of the operating system, behind one face:
// platform_posix.cpp and platform_win32.cpp answer them.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

namespace core {

// The file of the program or library that holds `address` (pass the address of a function of
// your own module, one that no other module exports), as an absolute path; empty if unknown.
std::string ModulePath(const void* address);
// Its folder, with a separator at the end; empty if unknown.
std::string ModuleFolder(const void* address);

// The user's home folder (HOME; USERPROFILE on Windows); empty when it is not set.
std::string HomeFolder();

// Where the user's own files of the programs live, without the program's folder name:
//   configuration: $XDG_CONFIG_HOME (absolute), else $HOME/.config; %LOCALAPPDATA% on Windows;
//   state (journal, line locks): $XDG_STATE_HOME, else $HOME/.local/state; %LOCALAPPDATA% on
//   Windows.
// Windows reads only its own variables: a HOME or XDG_* set there (by a shell or a .bat) never
// moves them, so every program of the user shares one set of locks. Empty when unknown.
std::string UserConfigBase();
std::string UserStateBase();

// Whether a local file name would open a device instead of a file on this system: on Windows
// CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9 in any case, with or without an extension or
// trailing spaces and dots, as the last part of a path; never on other systems.
bool IsDeviceFileName(const std::string& path);
// The same rule whatever this system is (the Windows one), for the tests and for checks that
// want it everywhere.
bool IsWindowsDeviceName(const std::string& path);
// What the window and the command line say when they refuse such a name.
std::string DeviceFileNameText(const std::string& path);

// The local calendar time of a moment, safe to call from any thread.
std::tm LocalTime(std::time_t when);

// Whether an absolute folder lies in the tree the package manager installs into and keeps
// read-only (/usr on POSIX systems; Windows has none).
bool InPackageTree(const std::string& absoluteFolder);

// This process's number, to tell temporary files of two processes apart.
long ProcessId();

// The system's own words for an error number (errno on POSIX, GetLastError or WSAGetLastError
// on Windows), without the trailing full stop; "error N" when the system has none.
std::string SystemErrorText(long err);

// Flushes a written file's data to the disk (after fflush), so that a rename that follows can
// never leave a named but empty file behind a power cut. False when the system refuses.
bool SyncToDisk(std::FILE* f);

// Creates a new file beside target, under a name nobody can guess in advance
// ("." + target's name + "." + random hex + suffix), open for writing in binary. The name is
// made new (never an existing file, never through a link planted under it: O_EXCL|O_NOFOLLOW),
// and the file takes the permission bits of the file at target when there is one, so that a
// replacement keeps them (Windows keeps no such bits). nullptr when no file could be made;
// *path is the name made.
std::FILE* CreateFileBeside(const std::string& target, const std::string& suffix, std::string* path);

// Makes a rename or a new name in folder survive a power cut (fsync of the folder on POSIX
// systems; on Windows the file system keeps its names in its own journal, so there is nothing to
// do). False when the system refuses.
bool SyncFolder(const std::string& folder);

}  // namespace core
