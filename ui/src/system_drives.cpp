#include "ui/directory_chooser.h"

#include "ui/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace ui {

namespace {
bool IsUserVolume(const QString& root, const QByteArray& type) {
    return root == QDir::rootPath() || !IsSystemVolume(root.toStdString(), type.toStdString());
}
}  // namespace

// The roots and mounted volumes a user would pick a directory from. Kernel and runtime file
// systems and single files mounted into place are no drives.
std::vector<std::string> SystemDrives() {
    std::vector<std::string> out;
    const QString sep = QDir::separator();
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid() || !v.isReady()) continue;
        const QString root = QDir::toNativeSeparators(v.rootPath());
        if (!QFileInfo(root).isDir()) continue;
        if (!IsUserVolume(root, v.fileSystemType())) continue;
        std::string r = root.toStdString();
        if (r.empty()) continue;
        if (r.back() != DirectoryChooser::kSeparator) r += DirectoryChooser::kSeparator;
        if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    }
    if (std::find(out.begin(), out.end(), sep.toStdString()) == out.end() && QDir::separator() == '/')
        out.insert(out.begin(), "/");
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace ui
