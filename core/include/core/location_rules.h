// What a location may hold: the rules the location dialogs apply before they store, and the
// values their "Default" buttons and a new record give. The dialogs and `tarvex location` both
// ask here, so a location the command line writes is one the window could have written.
//
// The dialogs refuse silently (OK does nothing until the input is complete); the texts here are
// what the command line says instead, naming the field by the dialog's label.
#pragma once

#include "core/config_block.h"

#include <optional>
#include <string>
#include <string_view>

namespace core {

// The Communication settings dialog's "Default": 9600 bit/s, one stop bit, no parity, COM1.
inline constexpr char kDefaultBaudCode = '7';
inline constexpr char kDefaultStopBits = '1';
inline constexpr char kDefaultParity = 'N';
inline constexpr int kDefaultComPort = 1;
inline constexpr int kMaxComPort = 128;

// The timeout list's values, in seconds.
inline constexpr int kMinTimeout = 1;
inline constexpr int kMaxTimeout = 5;

// The longest directory the Choose Directory dialog stores (the field less its terminator).
inline constexpr std::size_t kMaxDirectory = kRecDirectorySize - 1;

// The message of a duplicate name, as the Connect dialog shows it (caption "Name...").
inline constexpr const char* kNameExistsText = "Name exists already, use another name, Please!";

// Bit/s of a baud code ("2" 300 .. "A" 57600), 0 for a code the list does not show.
int RateOfBaudCode(char code);
// The baud code of a rate the list shows, '\0' for any other rate.
char BaudCodeOfRate(int rate);

// A refusal: the field (the dialog's label: "Name", "Call", "IP Addr", "Baud" ...) and why.
struct LocationRefusal {
    std::string field;
    std::string message;
};

// The texts the Location dialog stores on OK, as record bytes (single-byte text), and the type
// whose button is on (0: none).
struct LocationTexts {
    std::string name, call, init, dial, hangup, ipAddress, port;
    int type = 0;
};

// The Location dialog's OK as far as every kind of line shares it: a name, and the length each
// edit allows (the dialog's edits stop the typing there; a text from elsewhere is refused, never
// cut). The fields a kind of line needs are its description's (ops/line_type.h; the whole check
// is ops::CheckLocation).
std::optional<LocationRefusal> CheckLocationTexts(const LocationTexts& texts);

// The Addresses dialog's OK: at least one address in use.
std::optional<LocationRefusal> CheckAddressFlags(const Int32LE (&flags)[32]);

// A timeout the list offers (1 to 5 seconds).
std::optional<LocationRefusal> CheckTimeout(int seconds);

// The ten communication bytes as the Communication settings dialog leaves them: a baud code
// the list shows, stop bits "1" or "2", parity "N", "O" or "E", a port of 1 to 128.
std::optional<LocationRefusal> CheckCommParams(const CommParams& comm);

// A directory as Choose Directory stores it: not empty, at most 279 bytes, ending with the
// separator, no ".." step. Whether it exists is the caller's question.
std::optional<LocationRefusal> CheckDirectoryText(std::string_view directory);

// Every check above on one record (the kind's own fields aside: ops::CheckLocation).
std::optional<LocationRefusal> CheckLocationRecord(const LocationRecord& record);

// The stored texts of a record, for CheckLocationTexts.
LocationTexts TextsOf(const LocationRecord& record);

// Record texts are single-byte (Latin-1). From UTF-8: the text, or the first character that
// cannot be kept (beyond U+00FF; an invalid UTF-8 byte counts as U+FFFD).
struct RecordTextResult {
    std::string text;
    std::optional<char32_t> unstorable;
};
RecordTextResult RecordTextFromUtf8(std::string_view utf8);
std::string Utf8FromRecordText(std::string_view latin1);

// The message that names a character a record text cannot keep (UTF-8).
std::string UnstorableText(char32_t c);

}  // namespace core
