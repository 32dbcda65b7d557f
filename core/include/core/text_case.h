// Words and names compared without regard to case, as the terminals compare their file names and
// model words and the platform's profile files their section and key names: ASCII letters only,
// every other byte as it is, so the answer never depends on the locale a program runs in.
#pragma once

#include <string_view>

namespace core {

char UpperAscii(char c);
bool SameNoCase(std::string_view a, std::string_view b);
// An order in which names that are the same without regard to case are equal.
bool LessNoCase(std::string_view a, std::string_view b);

}  // namespace core
