// A small reader and writer for initialisation files: "[Section]" lines and "key=value" lines.
// Section and key names match without regard to case, as the platform's own profile calls do;
// spaces around names and values are not part of them, and one pair of enclosing double quotes
// around a value is taken off; lines starting with ';' or '#' are comments. A write keeps every
// other line of the file as it was. The modem tool's settings and the library's port map use it.
#pragma once

#include <optional>
#include <string>

namespace core {

// The value of key in section of an initialisation file's text; nothing when the section or
// the key is missing. The first line for a key counts.
std::optional<std::string> FindIniValue(const std::string& text, const std::string& section,
                                        const std::string& key);

// The whole text of a file, or an empty text when it cannot be read.
std::string ReadIniText(const std::string& path);

// The value of key in section, or fallback when the file, the section or the key is missing;
// at most maxChars characters of it.
std::string ReadIniString(const std::string& path, const std::string& section, const std::string& key,
                          const std::string& fallback, std::size_t maxChars);

// Sets key in section to value, adding the section (at the end) and the key (at the end of its
// section) when missing and creating the file when there is none. The new text goes to a
// temporary file that then replaces the old one, so a failed write leaves the old file. False
// when the file could not be written.
bool WriteIniString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value);

}  // namespace core
