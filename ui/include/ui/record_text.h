// The location record's texts (name, modem commands, address ...) are single-byte strings in
// fixed fields; every window shows and stores them the same way, so that a name typed in the
// Location dialog reads the same in the main window's caption and in a plug-in's Tool Box.
// The directory is not one of them: it is a path, kept in the file system's own bytes.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace ui {

inline QString FromRecordText(std::string_view s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string ToRecordText(const QString& s) { return s.toLatin1().toStdString(); }

}  // namespace ui
