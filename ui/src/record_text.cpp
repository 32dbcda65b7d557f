/*
 * Finds the first character above U+00FF in a text and refuses such text with a warning box.
 */
#include "ui/record_text.h"

#include "ui/message_box.h"

#include "core/location_rules.h"

#include <QList>

namespace ui {

std::optional<char32_t> FirstUnstorable(const QString& s) {
    // UCS-4 joins surrogate pairs, so a whole character is reported; U+00E9 passes, U+20AC does
    // not.
    for (const char32_t c : s.toUcs4())
        if (c > 0xFF) return c;
    return std::nullopt;
}

QString UnstorableText(char32_t c) { return QString::fromStdString(core::UnstorableText(c)); }

// True means refused, and comes back only after the warning is closed.
bool RefuseUnstorable(QWidget* owner, const QString& text, const QString& caption) {
    const std::optional<char32_t> c = FirstUnstorable(text);
    if (!c) return false;
    MessageBox(owner, UnstorableText(*c), caption, Buttons::Ok, Icon::Warning);
    return true;
}

}  // namespace ui
