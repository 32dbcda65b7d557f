// Lines of the terminal list and the local list, shared by the host's Exchange panel and the
// plug-ins, and the collation both lists are sorted by.
//
// Terminal list:
//   header               letter ":\" CR version            ("A:\\\rKV410 V1.0")
//   file with info       letter ":\" name VT ["U"] info     ("A:\\DATA.TXT\vU1234")
//   file without info    letter ":\" name
// Local list:
//   name TAB mm/dd/yyyy VT size                             ("POLL.DAT\t03/09/2006\v512")
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

inline constexpr char kCR = '\r';
inline constexpr char kTAB = '\t';
inline constexpr char kVT = '\v';

// ---- terminal list ----

std::string TerminalHeaderLine(char letter, std::string_view version);
std::string TerminalFileLine(char letter, std::string_view name);
// info is the terminal's information text (the size digits); inUse puts "U" before it.
std::string TerminalFileLine(char letter, std::string_view name, bool inUse, std::string_view info);

struct TerminalLineParts {
    bool header = false;
    char letter = '\0';        // first character of the line ('\0' for an empty line)
    std::string_view prefix;   // the first three characters, "X:\"
    std::string_view version;  // header: the text after the CR
    std::string_view name;     // file: between the prefix and the VT (or the end)
    bool hasInfo = false;      // file: a VT is present
    bool inUse = false;        // file: the information begins with "U"
    std::string_view info;     // file: the information after the VT, without the "U"
};
// Splits a line the way the list drawing reads it: a line with a CR is a header, any other line
// a file split at its first VT. The views point into line.
TerminalLineParts SplitTerminalLine(std::string_view line);

// The model word of a version text: up to its first blank.
std::string_view ModelWord(std::string_view version);

// ---- local list ----

// size is the low 32 bits of the file size, written as a signed decimal number.
std::string LocalLine(std::string_view name, int month, int day, int year, std::int64_t size);

struct LocalLineParts {
    std::string_view name;  // up to the TAB (the whole line when there is none)
    std::string_view date;  // between the TAB and the VT
    std::string_view size;  // after the VT
};
LocalLineParts SplitLocalLine(std::string_view line);

// ---- collation ----

// Order of the sorted lists: byte by byte without regard to (ASCII) case, shorter first on a
// common prefix. Control characters (CR, TAB, VT) sort below every printable character, so a
// header comes right before the files of its address and a local name before its longer
// namesakes; digits sort before letters, so addresses "0".."6" come before "A".."Y".
// Negative, zero or positive like strcmp.
int CollateLines(std::string_view a, std::string_view b);
inline bool CollateLess(std::string_view a, std::string_view b) { return CollateLines(a, b) < 0; }

}  // namespace core
