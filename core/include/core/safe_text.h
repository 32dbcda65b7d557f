// Names that came from a terminal or a file (terminal file names, lock holders, location names)
// made safe to print: a newline cannot forge a line, an ESC sequence cannot reach the operator's
// terminal and a TAB cannot break a column. The escapes are those of `ls -b`: \n \t \r \a \b \f
// \v, "\\" for a backslash, and \ooo (three octal digits) for any other control byte, DEL, a C1
// control or a byte that is not part of valid UTF-8. Printable UTF-8 and blanks stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace core {

std::string EscapeName(std::string_view bytes);

// The same for a whole text line that holds terminal paths ("DnLoad A:\X"): a backslash stays
// as it is, so only the control characters and broken bytes are escaped.
std::string EscapeControls(std::string_view bytes);

}  // namespace core
