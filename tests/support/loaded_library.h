// Whether a library file of a folder is loaded into this process: the plug-in tests check that a
// plug-in is loaded only while it runs.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#ifdef _WIN32
#include <windows.h>
#endif

namespace testsupport {

inline bool LibraryOfFolderLoaded(const QString& folder) {
#ifdef _WIN32
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files)) {
        const QString path = QDir::toNativeSeparators(f.absoluteFilePath());
        if (GetModuleHandleW(reinterpret_cast<LPCWSTR>(path.utf16()))) return true;
    }
    return false;
#else
    QFile maps("/proc/self/maps");
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return QString::fromUtf8(maps.readAll()).contains(folder);
#endif
}

}  // namespace testsupport
