// The location record's texts (name, modem commands, address ...) are single-byte strings in
// fixed fields; every window shows and stores them the same way, so that a name typed in the
// Location dialog reads the same in the main window's caption and in a plug-in's Tool Box.
// The directory is not one of them: it is a path, kept in the file system's own bytes.
#pragma once

#include "ui/export.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace ui {

inline QString FromRecordText(std::string_view s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// Only for texts that passed RefuseUnstorable (or came from a record): a character beyond one
// byte would become "?", and two different names the same one.
inline std::string ToRecordText(const QString& s) { return s.toLatin1().toStdString(); }

// The first character of s that a single-byte field cannot keep (one beyond U+00FF), as a
// code point; none when every character fits.
TARVEX_UI_API std::optional<char32_t> FirstUnstorable(const QString& s);

// The message that names such a character: the character itself and its code point.
TARVEX_UI_API QString UnstorableText(char32_t c);

// True (and the message shown, captioned caption) when text holds a character that a
// single-byte field cannot keep; the caller then keeps its window open.
TARVEX_UI_API bool RefuseUnstorable(QWidget* owner, const QString& text, const QString& caption);

}  // namespace ui
