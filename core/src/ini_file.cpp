/*
 * Reads and edits INI text line by line, with no parsed form kept between calls. A lookup splits
 * the text into lines, follows the section headers to know which section it is in, and returns the
 * first matching key. A write makes the same walk over the file's lines, changes or inserts one
 * entry and hands the whole text to ReplaceFileWhole. Section and key names match without regard
 * to ASCII case.
 */
#include "core/ini_file.h"

#include "core/replace_file.h"
#include "core/text_case.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace core {
namespace {

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(first, last - first + 1);
}

// "[Name]" gives Name; anything else is not a section line.
bool sectionOf(const std::string& line, std::string& name) {
    // Text after the "]" is ignored, so "[Main] x" gives "Main". "[]" gives an empty name and
    // still ends the section before it.
    const std::string t = trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    const auto close = t.find(']');
    if (close == std::string::npos) return false;
    name = trim(t.substr(1, close - 1));
    return true;
}

// "key=value" gives both; comments and lines without "=" are not key lines.
bool keyOf(const std::string& line, std::string& key, std::string& value) {
    const std::string t = trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#') return false;
    const auto eq = t.find('=');
    if (eq == std::string::npos) return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    // Quotes come off after the trim, so blanks inside them survive. The size test keeps a lone
    // quote from counting as both ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return true;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> readLines(const std::string& path) { return linesOf(ReadIniText(path)); }

}  // namespace

std::string ReadIniText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<std::string> FindIniValue(const std::string& text, const std::string& section,
                                        const std::string& key) {
    bool inSection = false;
    for (const std::string& line : linesOf(text)) {
        std::string name, k, v;
        if (sectionOf(line, name)) {
            inSection = SameNoCase(name, section);
        } else if (inSection && keyOf(line, k, v) && SameNoCase(k, key)) {
            return v;
        }
    }
    return std::nullopt;
}

std::string ReadIniString(const std::string& path, const std::string& section, const std::string& key,
                          const std::string& fallback, std::size_t maxChars) {
    // The fallback stands in only for a missing key: "key=" gives an empty string. The limit
    // counts bytes and cuts the fallback too.
    std::string result = FindIniValue(ReadIniText(path), section, key).value_or(fallback);
    if (result.size() > maxChars) result.resize(maxChars);
    return result;
}

bool WriteIniString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value) {
    // A missing file reads as no lines, so the new text is then just the section header and the
    // entry.
    std::vector<std::string> lines = readLines(path);
    const std::string entry = key + "=" + value;
    bool inSection = false;
    bool sectionSeen = false;
    bool done = false;
    std::size_t endOfSection = 0;  // where a new key of the section goes
    for (std::size_t i = 0; i < lines.size() && !done; ++i) {
        std::string name, k, v;
        if (sectionOf(lines[i], name)) {
            // Only the first section of this name is edited. A key added there is also the one
            // FindIniValue meets first if the section is repeated further down.
            if (inSection) break;  // the section ended without the key
            inSection = SameNoCase(name, section);
            if (inSection) {
                sectionSeen = true;
                endOfSection = i + 1;
            }
        } else if (inSection) {
            if (keyOf(lines[i], k, v) && SameNoCase(k, key)) {
                lines[i] = entry;
                done = true;
            } else if (!trim(lines[i]).empty()) {
                // Blank lines do not move the insertion point: with "[A]", "x=1", "", "[B]" it
                // stays at 2, so a new key lands right under "x=1".
                endOfSection = i + 1;
            }
        }
    }
    if (!done) {
        if (sectionSeen) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(endOfSection), entry);
        } else {
            if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
            lines.push_back("[" + section + "]");
            lines.push_back(entry);
        }
    }

    // A power cut leaves the old file or the new one, never a named file short of its text.
    std::string text;
    // linesOf took off any "\r", so a file with CR LF line ends is written back with "\n" alone.
    for (const std::string& line : lines) text += line + "\n";
    return ReplaceFileWhole(path, ".new", text);
}

}  // namespace core
