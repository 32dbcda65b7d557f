/*
 * Gives the POSIX answers to platform questions: paths compare byte for byte, plugins end in .so,
 * and a volume counts as the system's by its file system type or its mount place.
 */
#include "ui/platform.h"

namespace ui {

bool SamePathText(const std::string& a, const std::string& b) { return a == b; }

bool IsSystemVolume(const std::string& root, const std::string& type) {
    static const char* const kSystemTypes[] = {"proc",    "sysfs",    "devtmpfs", "devpts",
                                               "cgroup",  "cgroup2",  "tmpfs",    "mqueue",
                                               "debugfs", "tracefs",  "securityfs", "overlay",
                                               "autofs",  "binfmt_misc", "fusectl", "pstore"};
    for (const char* t : kSystemTypes)
        if (type == t) return true;
    static const char* const kSystemTrees[] = {"/proc", "/sys", "/dev", "/run/user", "/boot"};
    // The added slash keeps the match to whole path parts: /dev/shm falls under /dev, /device does
    // not.
    for (const std::string t : kSystemTrees)
        if (root == t || root.rfind(t + '/', 0) == 0) return true;
    return false;
}

const char* PluginFilePattern() { return "*.so"; }

}  // namespace ui
