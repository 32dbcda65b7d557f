// The KV410's device-settings record and record structure: defaults, sizes, the message the
// terminal takes, and the editing steps of the structure editor. Plain logic, no windows.
#pragma once

#include "kit/device_record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kv410 {

// ---- device settings: "AB", "NN", the speaker digit, "N", "00"; sent as 8 bytes.
inline constexpr int kSettingsLength = 8;
inline constexpr char kInitialSettings[] = "ABNN0N00";

using DeviceSettings = kit::DeviceRecord<kSettingsLength>;

inline DeviceSettings InitialSettings() { return kit::InitialRecord<kSettingsLength>(kInitialSettings); }
// The speaker digit 0 (loudest) to 7 (softest); a byte outside "0" to "7" counts as 0.
int SpeakerDigit(const DeviceSettings& s);
// Rewrites the whole record around the digit (0 to 7).
void SetSpeaker(DeviceSettings& s, int digit);

// ---- record structure
inline constexpr int kMaxFields = 16;
inline constexpr int kNameLength = 8;
inline constexpr int kMaxFieldSize = 64;
inline constexpr int kMaxTotal = 240;
inline constexpr int kVisibleRows = 6;

enum FieldType : std::uint8_t { kAscii = '0', kTime = '1', kDate = '2', kDateTime = '3' };
inline constexpr int kTypeCount = 4;
// "ASCII", "TIME", "DATE", "DATE&TIME" for the type index 0 to 3 (the code minus "0").
const char* TypeText(int typeIndex);
// The fixed size of a type index, 0 for ASCII (the user's choice).
int FixedSize(int typeIndex);

struct FieldEntry {
    std::uint8_t name[kNameLength];  // zero-terminated when shorter; blank-padded once accepted
    std::uint8_t size;               // size + 64
    std::uint8_t type;               // FieldType
};

struct RecordStructure {
    std::uint8_t fieldDelimiter;
    std::uint8_t recordDelimiter;
    std::uint8_t count;              // field count + 64; 0: not set up
    FieldEntry fields[kMaxFields];
};
static_assert(sizeof(FieldEntry) == 10);
static_assert(sizeof(RecordStructure) == 163);

// "," and carriage return, one field "?" of type ASCII and size 12.
void SetDefaults(RecordStructure& s);
int FieldCount(const RecordStructure& s);
int FieldSize(const RecordStructure& s, int i);
int TypeIndex(const RecordStructure& s, int i);  // 0 to 3
std::string FieldName(const RecordStructure& s, int i);  // up to the first zero, 8 at most
void SetFieldName(RecordStructure& s, int i, const std::string& name);  // first 8 characters
void SetFieldSize(RecordStructure& s, int i, int size);                 // 1 to 64
// The type chosen in the type list: ASCII keeps the size, the others set their fixed size.
void SetFieldType(RecordStructure& s, int i, int typeIndex);

// What a delimiter costs in a record: 1 for 0x20 to 0x9F and 0xDC, 2 for every other code.
int DelimiterWeight(std::uint8_t code);
// (n - 1) field delimiters, one record delimiter and the field sizes.
int TotalSize(const RecordStructure& s);
// The total as shown: the number, a blank, and "Too Large!" above 240.
std::string TotalText(int total);
// The entry of a delimiter list for a code 1 to 255: "%02X  %c" for 0x20 to 0x7E, else "%02X".
std::string DelimiterEntryText(int code);

// On an accepted OK: each name's bytes from its first zero to the end become blanks.
void PadNames(RecordStructure& s);

// The structure message: "?" followed by the 3 + 10 n bytes; the buffer (512 bytes) is zero
// beyond it. Returns the length, 10 n + 4.
inline constexpr int kMessageBuffer = 512;
int StructureMessage(const RecordStructure& s, std::uint8_t (&buffer)[kMessageBuffer]);
// The status recorded for the terminal's answer: an answer of 1 counts as an error.
int StructureStatus(int answer);

// ---- the structure editor's steps. The view is the first visible field and the selected row
// (-1: none). A step that does something says from which field to redisplay and which field's
// name cell to select afterwards.
struct EditorView {
    int first = 0;
    int selectedRow = -1;
};
struct EditorStep {
    int first;
    int selectField;
};
std::optional<EditorStep> NewField(RecordStructure& s, const EditorView& v);
std::optional<EditorStep> DeleteField(RecordStructure& s, const EditorView& v);
std::optional<EditorStep> MoveFieldUp(RecordStructure& s, const EditorView& v);
std::optional<EditorStep> MoveFieldDown(RecordStructure& s, const EditorView& v);
std::optional<EditorStep> ScrollDown(const RecordStructure& s, const EditorView& v);
std::optional<EditorStep> ScrollUp(const RecordStructure& s, const EditorView& v);
// The largest first visible field, n - 6 (0 and below: no scrolling).
int LastFirstVisible(const RecordStructure& s);

}  // namespace kv410
