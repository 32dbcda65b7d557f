/*
 * Queries a terminal's version and files, walks its file list and deletes from it. File names are
 * held to 255 bytes because their length is sent as one byte. The calls differ in which answers
 * they acknowledge and in whether a YES is turned into ACK, so they are not interchangeable.
 */
#include "ops/terminal_files.h"

#include "ops/acknowledge.h"

#include <cstring>

namespace ops {

namespace {

bool FitsLengthByte(std::string_view name) { return name.size() <= 255; }

}  // namespace

VersionAnswer QueryVersion(TarvexContext* ctx, char letter) {
    char buffer[TARVEX_TEXT_ROOM] = {};
    // One byte less than the buffer is offered, so that its last zero stays as a terminator.
    uint8_t length = TARVEX_TEXT_ROOM - 1;
    VersionAnswer answer;
    answer.status = Tarvex_GetVersion(ctx, letter, buffer, &length);
    if (answer.status == TARVEX_OK) {
        // The text ends at its zero or at the reported length, whichever comes first.
        const size_t n = strnlen(buffer, length);
        answer.text.assign(buffer, n);
    }
    return answer;
}

FileInfoAnswer QueryFileInfo(TarvexContext* ctx, char letter, std::string_view name,
                             AcknowledgeInfo when, Pause pause) {
    FileInfoAnswer answer;
    if (!FitsLengthByte(name)) {
        answer.status = TARVEX_LENGTH;
        return answer;
    }
    char buffer[TARVEX_TEXT_ROOM] = {};
    std::memcpy(buffer, name.data(), name.size());
    // Goes in as the length of the name and comes back as the length of the information, which
    // replaces the name in the same buffer.
    uint8_t length = static_cast<uint8_t>(name.size());
    answer.status = Tarvex_ESC_J(ctx, letter, buffer, &length);
    if (answer.exists()) answer.info.assign(buffer, length);
    const bool acknowledge = when == AcknowledgeInfo::Always ||
                             (when == AcknowledgeInfo::WhenExists && answer.exists()) ||
                             (when == AcknowledgeInfo::WhenYes && answer.status == TARVEX_YES);
    if (acknowledge) AcknowledgeAnswer(ctx, letter, pause);
    return answer;
}

TerminalFileSearch::TerminalFileSearch(TarvexContext* ctx, char letter)
    : ctx_(ctx), letter_(letter) {}

// The first call opens the search and later ones continue it through search_, so an object serves
// a single pass. False means an error, the end or an empty name; status_ keeps the library's
// answer, and name is left as it was.
bool TerminalFileSearch::next(std::string& name) {
    char buffer[TARVEX_TEXT_ROOM] = {};
    uint8_t length = 0;
    status_ = started_ ? Tarvex_FindNext(ctx_, letter_, &search_, buffer, &length)
                       : Tarvex_FindFirst(ctx_, letter_, &search_, buffer, &length);
    started_ = true;
    if (status_ != TARVEX_OK || length == 0) return false;
    name.assign(buffer, length);
    return true;
}

int DeleteTerminalFile(TarvexContext* ctx, char letter, std::string_view name, Pause pause) {
    if (!FitsLengthByte(name)) return TARVEX_LENGTH;
    const int answer =
        Tarvex_ESC_E(ctx, letter, name.data(), static_cast<uint8_t>(name.size()));
    // Only a YES is acknowledged; a refusal goes back to the caller with nothing sent.
    if (answer != TARVEX_YES) return answer;
    AcknowledgeAnswer(ctx, letter, pause);
    return TARVEX_ACK;
}

// Acknowledges whatever the answer was and returns it raw, so success is TARVEX_YES here but
// TARVEX_ACK from DeleteTerminalFile.
int EraseTerminalFile(TarvexContext* ctx, char letter, std::string_view name) {
    if (!FitsLengthByte(name)) return TARVEX_LENGTH;
    const int answer =
        Tarvex_ESC_E(ctx, letter, name.data(), static_cast<uint8_t>(name.size()));
    AcknowledgeAnswer(ctx, letter);
    return answer;
}

}  // namespace ops
