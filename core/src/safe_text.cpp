/*
 * Turns arbitrary bytes into text that can be shown without control codes taking effect. Escape
 * walks the input once, copies printable ASCII and valid UTF-8 sequences, and writes the rest as
 * backslash escapes. The two public functions differ only in how they treat a backslash already in
 * the input.
 */
#include "core/safe_text.h"

namespace core {

namespace {

// Three digits are written even for small values, so a digit that follows cannot be read as part
// of the escape: 0x1B gives \033.
void Octal(std::string& out, unsigned char b) {
    out += '\\';
    out += static_cast<char>('0' + ((b >> 6) & 7));
    out += static_cast<char>('0' + ((b >> 3) & 7));
    out += static_cast<char>('0' + (b & 7));
}

// The length of the valid, printable UTF-8 sequence at s[i] (2 to 4 bytes), 0 for none.
std::size_t PrintableSequence(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    char32_t c = b & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < n; ++k) {
        const auto cont = static_cast<unsigned char>(s[i + k]);
        if ((cont & 0xC0) != 0x80) return 0;
        c = (c << 6) | (cont & 0x3F);
    }
    const bool overlong = (n == 2 && c < 0x80) || (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
    // These are the C1 controls, which some terminals obey although they arrive as valid two-byte
    // sequences.
    const bool control = c >= 0x80 && c <= 0x9F;
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    // Bidirectional overrides and isolates would reorder what follows them on the screen.
    const bool reordering = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    if (overlong || control || surrogate || reordering || c > 0x10FFFF) return 0;
    return n;
}

std::string Escape(std::string_view s, bool backslash) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b >= 0x80) {
            if (const std::size_t n = PrintableSequence(s, i)) {
                out.append(s.substr(i, n));
                i += n;
            } else {
                // Only this byte is escaped and the next is judged afresh: C2 85, a control, comes
                // out as \302\205.
                Octal(out, b);
                ++i;
            }
            continue;
        }
        switch (b) {
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\a': out += "\\a"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\v': out += "\\v"; break;
            // Doubling keeps a real backslash followed by "n" distinct from an escaped line break.
            // EscapeControls leaves it single, so its output cannot always be turned back.
            case '\\': out += backslash ? "\\\\" : "\\"; break;
            default:
                if (b < 0x20 || b == 0x7F) Octal(out, b);
                else out += static_cast<char>(b);
        }
        ++i;
    }
    return out;
}

}  // namespace

std::string EscapeName(std::string_view bytes) { return Escape(bytes, true); }
std::string EscapeControls(std::string_view bytes) { return Escape(bytes, false); }

}  // namespace core
