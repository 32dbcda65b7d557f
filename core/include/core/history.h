// History lines: one kind letter and a text. "S" sent to the terminals, "R" received, "I" an
// information of the host. A line holds at most 255 characters with its kind; a History holds at
// most 1024 lines, the oldest dropped first.
#pragma once

#include <string>
#include <string_view>

namespace core {

inline constexpr int kHistoryLineLimit = 1024;
inline constexpr std::size_t kHistoryLineMax = 255;  // kind letter included

inline constexpr char kHistorySent = 'S';
inline constexpr char kHistoryReceived = 'R';
inline constexpr char kHistoryInfo = 'I';

// The kind letter followed by the text, cut so the whole line holds at most 255 characters.
std::string HistoryLine(char kind, std::string_view text);

// The received line for a status code ("R<OK>" ...), or an empty string for a code that records
// no status line (see StatusText).
std::string StatusLine(int code);

// The label drawn for a line's kind letter, matched without regard to case: "Send", "Recv",
// "Info"; empty for any other letter.
const char* HistoryLabel(char kind);

}  // namespace core
