/*
 * Builds the one-line texts that describe terminal files and local files, and splits them again.
 * Control characters separate the parts: kCR marks a terminal's header line, kVT precedes a file's
 * info or size, and kTAB precedes a local file's date. The splitters look for the same separators
 * the builders put in, so both sides must change together.
 */
#include "core/list_lines.h"

#include <cstdio>

namespace core {

namespace {
std::string Prefix(char letter) {
    std::string s(1, letter);
    s += ":\\";
    return s;
}

unsigned char Fold(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}
}  // namespace

std::string TerminalHeaderLine(char letter, std::string_view version) {
    std::string s = Prefix(letter);
    s += kCR;
    s.append(version);
    return s;
}

std::string TerminalFileLine(char letter, std::string_view name) {
    std::string s = Prefix(letter);
    s.append(name);
    return s;
}

std::string TerminalFileLine(char letter, std::string_view name, bool inUse, std::string_view info) {
    std::string s = TerminalFileLine(letter, name);
    s += kVT;
    if (inUse) s += 'U';
    s.append(info);
    return s;
}

TerminalLineParts SplitTerminalLine(std::string_view line) {
    TerminalLineParts p;
    if (line.empty()) return p;
    p.letter = line[0];
    // The header test comes first: with a kCR anywhere in the line, name and info are not filled
    // in.
    const std::size_t cr = line.find(kCR);
    if (cr != std::string_view::npos) {
        p.header = true;
        p.prefix = line.substr(0, cr);
        p.version = line.substr(cr + 1);
        return p;
    }
    p.prefix = line.substr(0, 3);
    const std::size_t vt = line.find(kVT);
    // Without a kVT the position is npos and head is the whole line. The first three characters
    // are the prefix: "A:\x.dat" leaves "x.dat".
    const std::string_view head = line.substr(0, vt);
    p.name = head.size() > 3 ? head.substr(3) : std::string_view();
    if (vt != std::string_view::npos) {
        p.hasInfo = true;
        p.info = line.substr(vt + 1);
        if (!p.info.empty() && p.info[0] == 'U') {
            p.inUse = true;
            p.info.remove_prefix(1);
        }
    }
    return p;
}

std::string_view ModelWord(std::string_view version) {
    return version.substr(0, version.find(' '));
}

std::string LocalLine(std::string_view name, int month, int day, int year, std::int64_t size) {
    char tail[64];
    // The size is reduced to its low 32 bits and printed as signed, so 3000000000 appears as
    // -1294967296.
    std::snprintf(tail, sizeof tail, "%c%02d/%02d/%04d%c%d", kTAB, month, day, year, kVT,
                  static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(size))));
    std::string s(name);
    s += tail;
    return s;
}

LocalLineParts SplitLocalLine(std::string_view line) {
    LocalLineParts p;
    const std::size_t tab = line.find(kTAB);
    p.name = line.substr(0, tab);
    if (tab == std::string_view::npos) return p;
    const std::string_view rest = line.substr(tab + 1);
    const std::size_t vt = rest.find(kVT);
    p.date = rest.substr(0, vt);
    if (vt != std::string_view::npos) p.size = rest.substr(vt + 1);
    return p;
}

// Folding to lower case puts "_" before the letters, while LessNoCase folds to upper case and puts
// it after them, so the two orders are not interchangeable. A text that is the start of another
// sorts first.
int CollateLines(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = Fold(static_cast<unsigned char>(a[i]));
        const unsigned char y = Fold(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace core
