/*
 * Holds the rules a location must meet, and converts its texts between UTF-8 and the record's one
 * byte per character. Each check returns nothing when its rule holds, or else the field's name and
 * a message for the first rule broken. CheckLocationRecord runs the checks in a fixed order and
 * stops at the first refusal. RecordTextFromUtf8 and Utf8FromRecordText are the two directions of
 * the conversion, and UnstorableText words the message for a character that does not fit.
 */
#include "core/location_rules.h"

#include "core/location_fields.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace core {

namespace {

// The position is the entry number BaudCodeOfEntry takes, so the order must not change: code "7"
// is index 5, 9600.
constexpr int kRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600};  // codes "2".."A"

LocationRefusal Refuse(std::string field, std::string message) { return {std::move(field), std::move(message)}; }

std::optional<LocationRefusal> TooLong(const char* field, const std::string& text, std::size_t size) {
    // The field size includes the terminator, so a field of 8 bytes takes 7 characters.
    if (text.size() <= size - 1) return std::nullopt;
    return Refuse(field, std::string(field) + " takes at most " + std::to_string(size - 1) + " characters (" +
                             std::to_string(text.size()) + " given)");
}

}  // namespace

int RateOfBaudCode(char code) {
    if (code >= '2' && code <= '9') return kRates[code - '2'];
    if (code == 'A') return kRates[8];
    return 0;
}

char BaudCodeOfRate(int rate) {
    for (int i = 0; i < 9; ++i)
        if (kRates[i] == rate) return BaudCodeOfEntry(i);
    // No code stands for this rate; RateOfBaudCode turns the zero character back into rate 0.
    return '\0';
}

std::optional<LocationRefusal> CheckLocationTexts(const LocationTexts& t) {
    const struct {
        const char* field;
        const std::string& text;
        std::size_t size;
    } lengths[] = {
        {"Name", t.name, kRecNameSize},       {"Call", t.call, kRecCallSize},
        {"Init", t.init, kRecInitSize},       {"Dial", t.dial, kRecDialSize},
        {"Hangup", t.hangup, kRecHangupSize}, {"IP Addr", t.ipAddress, kRecIpAddressSize},
        {"Port", t.port, kRecPortSize},
    };
    // Lengths are tested before the empty name, so a record with both faults is refused for the
    // length.
    for (const auto& l : lengths)
        if (auto r = TooLong(l.field, l.text, l.size)) return r;
    if (t.name.empty()) return Refuse("Name", "a location needs a name");
    return std::nullopt;
}

std::optional<LocationRefusal> CheckAddressFlags(const Int32LE (&flags)[32]) {
    for (const Int32LE& f : flags)
        if (f != 0) return std::nullopt;
    return Refuse("Addr", "a location needs at least one address in use");
}

std::optional<LocationRefusal> CheckTimeout(int seconds) {
    if (seconds >= kMinTimeout && seconds <= kMaxTimeout) return std::nullopt;
    return Refuse("Timeout", "Timeout is 1 to 5 seconds (" + std::to_string(seconds) + " given)");
}

std::optional<LocationRefusal> CheckCommParams(const CommParams& c) {
    if (RateOfBaudCode(c.baud) == 0)
        return Refuse("Baud", "Baud is one of 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600 bit/s");
    if (c.stopBits != '1' && c.stopBits != '2') return Refuse("StopBits", "StopBits is 1 or 2");
    if (c.parity != 'N' && c.parity != 'O' && c.parity != 'E') return Refuse("Parity", "Parity is none, odd or even");
    if (c.port < 1 || c.port > kMaxComPort) return Refuse("Com Port", "Com Port is COM1 to COM128");
    return std::nullopt;
}

std::optional<LocationRefusal> CheckDirectoryText(std::string_view d) {
    const char sep = static_cast<char>(std::filesystem::path::preferred_separator);
    // This must come before d.back(), which is undefined on an empty view.
    if (d.empty()) return Refuse("Path", "a location needs a local directory");
    if (d.size() > kMaxDirectory)
        return Refuse("Path", "the directory takes at most " + std::to_string(kMaxDirectory) + " bytes (" +
                                  std::to_string(d.size()) + " given)");
    if (d.back() != sep) return Refuse("Path", "the directory must end with '" + std::string(1, sep) + "'");
    // The text is known to end with the separator here, so a final ".." step is found too. The
    // search is plain text: a folder whose name merely ends in ".." is refused as well.
    if (d.find(std::string("..") + sep) != std::string_view::npos)
        return Refuse("Path", "the directory may hold no \"..\" step");
    if (!std::filesystem::path(std::string(d)).is_absolute())
        return Refuse("Path", "the directory must be a full path");
    return std::nullopt;
}

LocationTexts TextsOf(const LocationRecord& r) {
    LocationTexts t;
    t.name = std::string(FieldText(r.name));
    t.call = std::string(FieldText(r.call));
    t.init = std::string(FieldText(r.init));
    t.dial = std::string(FieldText(r.dial));
    t.hangup = std::string(FieldText(r.hangup));
    t.ipAddress = std::string(FieldText(r.ipAddress));
    t.port = std::string(FieldText(r.port));
    t.type = r.type;
    return t;
}

std::optional<LocationRefusal> CheckLocationRecord(const LocationRecord& r) {
    if (auto x = CheckLocationTexts(TextsOf(r))) return x;
    if (auto x = CheckAddressFlags(r.addressFlags)) return x;
    // ReadTimeoutField may rewrite the field it reads, so it gets a copy and the record stays
    // untouched. Text without a number therefore counts as 1 and passes.
    char timeout[sizeof r.timeout];
    std::memcpy(timeout, r.timeout, sizeof timeout);
    if (auto x = CheckTimeout(ReadTimeoutField(timeout))) return x;
    if (auto x = CheckCommParams(r.comm)) return x;
    return CheckDirectoryText(FieldText(r.directory));
}

// Decodes one character per round and stops at the first that cannot be kept; text then holds what
// came before it. unstorable is U+FFFD for malformed input, otherwise the character itself.
RecordTextResult RecordTextFromUtf8(std::string_view s) {
    RecordTextResult r;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t c = 0;
        std::size_t n = 0;
        if (b < 0x80) c = b, n = 1;
        else if ((b & 0xE0) == 0xC0) c = b & 0x1F, n = 2;
        else if ((b & 0xF0) == 0xE0) c = b & 0x0F, n = 3;
        else if ((b & 0xF8) == 0xF0) c = b & 0x07, n = 4;
        // A stray continuation byte or a lead byte from 0xF8 up matches no pattern and leaves n at
        // 0. The length test keeps the loop below from reading past the end of a cut-off sequence.
        bool valid = n > 0 && i + n <= s.size();
        for (std::size_t k = 1; valid && k < n; ++k) {
            const auto cont = static_cast<unsigned char>(s[i + k]);
            if ((cont & 0xC0) != 0x80) valid = false;
            // Each continuation byte adds six bits: for C3 A9, c starts as 3 and becomes (3 << 6)
            // | 0x29 = 0xE9.
            c = (c << 6) | (cont & 0x3F);
        }
        // An overlong form would smuggle a second spelling of the same character.
        if (valid && ((n == 2 && c < 0x80) || (n == 3 && c < 0x800) || (n == 4 && c < 0x10000))) valid = false;
        if (!valid) {
            r.unstorable = U'\uFFFD';
            return r;
        }
        // Code points up to 0xFF equal their Latin-1 byte, so this one comparison decides whether
        // the character fits.
        if (c > 0xFF) {
            r.unstorable = c;
            return r;
        }
        r.text += static_cast<char>(c);
        i += n;
    }
    return r;
}

std::string Utf8FromRecordText(std::string_view latin1) {
    std::string out;
    for (const char ch : latin1) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out += ch;
        } else {
            // Bytes from 0x80 up need exactly two in UTF-8: E9 gives 0xC0 | 3 = C3 and 0x80 | 0x29
            // = A9.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

namespace {
// The ranges pick the shortest form, and each trailing byte carries six bits: U+20AC becomes E2 82
// AC.
std::string Utf8Of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}
}  // namespace

std::string UnstorableText(char32_t c) {
    char code[16];
    // Four digits are the minimum, not the limit; a 32-bit value needs at most eight, which fits
    // the buffer.
    std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
    return "The character \"" + Utf8Of(c) + "\" (U+" + code +
           ") cannot be stored in this field: it keeps one byte per character (Western European letters "
           "only). Please type another one.";
}

}  // namespace core
