/*
 * Builds History lines, taking status texts from StatusText, and maps kind letters to labels.
 */
#include "core/history.h"

#include "core/status.h"

namespace core {

std::string HistoryLine(char kind, std::string_view text) {
    std::string line(1, kind);
    // The kind letter uses one of the 255 places, so 254 remain for the text.
    line.append(text.substr(0, kHistoryLineMax - 1));
    return line;
}

std::string StatusLine(int code) {
    const char* text = StatusText(code);
    return text ? HistoryLine(kHistoryReceived, text) : std::string();
}

const char* HistoryLabel(char kind) {
    switch (kind) {
        case 'S': case 's': return "Send";
        case 'R': case 'r': return "Recv";
        case 'I': case 'i': return "Info";
        default: return "";
    }
}

}  // namespace core
