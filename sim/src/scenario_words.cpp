// The words of one scenario line: blanks between them, texts in double quotes with C-like
// escapes, "#" to the end of the line a comment.
#include "scenario_parts.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace tarvex::sim::scenario {

namespace {

// The character after a backslash; false for one that is no escape.
bool escape(std::string_view line, size_t& i, char& ch, std::string& err) {
    const char e = line[i++];
    switch (e) {
    case 'r': ch = '\r'; return true;
    case 'n': ch = '\n'; return true;
    case 't': ch = '\t'; return true;
    case '0': ch = '\0'; return true;
    case '\\': ch = '\\'; return true;
    case '"': ch = '"'; return true;
    case 'x':
        if (i + 2 > line.size() || !isxdigit(uint8_t(line[i])) || !isxdigit(uint8_t(line[i + 1]))) {
            err = "bad \\x escape";
            return false;
        }
        ch = char(std::strtol(std::string(line.substr(i, 2)).c_str(), nullptr, 16));
        i += 2;
        return true;
    default:
        err = std::string("unknown escape \\") + e;
        return false;
    }
}

// A quoted text from just after its opening quote; i ends after the closing one.
bool quoted(std::string_view line, size_t& i, Token& t, std::string& err) {
    t.quoted = true;
    while (i < line.size()) {
        char ch = line[i++];
        if (ch == '"') return true;
        if (ch == '\\') {
            if (i >= line.size()) break;
            if (!escape(line, i, ch, err)) return false;
        }
        t.text += ch;
    }
    err = "text without its closing quote";
    return false;
}

}  // namespace

bool tokenize(std::string_view line, Words& out, std::string& err) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') break;
        Token t;
        if (c == '"') {
            ++i;
            if (!quoted(line, i, t, err)) return false;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') t.text += line[i++];
        }
        out.push_back(std::move(t));
    }
    return true;
}

bool number(const std::string& s, long long lo, long long hi, long long& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtoll(s.c_str(), &end, 10);
    return *end == 0 && errno == 0 && v >= lo && v <= hi;
}

bool share(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    if (*end == '%' && end[1] == 0) v /= 100;
    else if (*end != 0) return false;
    return v >= 0 && v <= 1;
}

}  // namespace tarvex::sim::scenario
