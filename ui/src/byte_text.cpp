/*
 * Converts between byte strings and QString so that bytes which are not valid UTF-8 survive the
 * trip there and back. FromBytes decodes what ValidSequence accepts and turns any other byte into
 * one lone low surrogate from a reserved range, which ToBytes recognises and turns back into the
 * byte. DisplayText is for showing only: it replaces lone surrogates, so the kept bytes can't be
 * recovered from its result.
 */
#include "ui/byte_text.h"

namespace ui {

namespace {

// ValidSequence accepts every byte below 0x80, so a kept byte is at least 0x80 and the range ends
// at 0xFF.
constexpr char16_t kKeptFirst = 0xDC80;  // a kept byte b is kKeptFirst + (b - 0x80)
constexpr char16_t kKeptLast = 0xDCFF;

// The length of the valid UTF-8 sequence at s[i] and its code point; 0 when there is none
// (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
int ValidSequence(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    int n;
    char32_t min;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        // min is the smallest code point that needs this length: C0 80 decodes to 0, below 0x80,
        // and is refused as overlong.
        n = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Must precede the loop, which reads up to s[i + n - 1] without a check of its own.
    if (i + static_cast<std::size_t>(n) > s.size()) return 0;
    for (int k = 1; k < n; ++k) {
        const unsigned char t = b(i + static_cast<std::size_t>(k));
        if ((t & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (t & 0x3F);
    }
    // Surrogates must be refused here: ED B2 80 would decode to U+DC80, and ToBytes would write it
    // as the single byte 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

void PutUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

QString FromBytes(std::string_view bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const int n = ValidSequence(bytes, i, cp);
        if (n == 0) {
            // A stray E9 becomes 0xDC80 + 0x69 = 0xDCE9. Only this one byte is passed over, so the
            // next may start a valid sequence.
            out += QChar(static_cast<char16_t>(kKeptFirst + (static_cast<unsigned char>(bytes[i]) - 0x80)));
            ++i;
            continue;
        }
        if (cp < 0x10000) {
            out += QChar(static_cast<char16_t>(cp));
        } else {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        }
        i += static_cast<std::size_t>(n);
    }
    return out;
}

std::string ToBytes(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // Pairs are tested before the kept range, because the low half of a real pair can lie in
        // it: U+10080 is D800 DC80.
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            PutUtf8(out, QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            ++i;
        } else if (u >= kKeptFirst && u <= kKeptLast) {
            out += static_cast<char>(0x80 + (u - kKeptFirst));
        } else if (QChar::isSurrogate(u)) {
            PutUtf8(out, 0xFFFD);  // no byte stands behind it
        } else {
            PutUtf8(out, u);
        }
    }
    return out;
}

QString DisplayText(const QString& text) {
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t u = out[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
            ++i;
        } else if (QChar::isSurrogate(u)) {
            // One unit replaces one unit, so the length and the index stay right.
            out[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    return out;
}

}  // namespace ui
