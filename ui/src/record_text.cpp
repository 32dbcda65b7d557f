#include "ui/record_text.h"

#include "ui/message_box.h"

#include <QList>

namespace ui {

std::optional<char32_t> FirstUnstorable(const QString& s) {
    for (const char32_t c : s.toUcs4())
        if (c > 0xFF) return c;
    return std::nullopt;
}

QString UnstorableText(char32_t c) {
    const QString shown = QString::fromUcs4(&c, 1);
    const QString code = QString::number(static_cast<uint>(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return QStringLiteral("The character \"%1\" (U+%2) cannot be stored in this field: it keeps one byte "
                          "per character (Western European letters only). Please type another one.")
        .arg(shown, code);
}

bool RefuseUnstorable(QWidget* owner, const QString& text, const QString& caption) {
    const std::optional<char32_t> c = FirstUnstorable(text);
    if (!c) return false;
    MessageBox(owner, UnstorableText(*c), caption, Buttons::Ok, Icon::Warning);
    return true;
}

}  // namespace ui
