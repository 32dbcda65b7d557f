/*
 * Keeps the KV410's settings and record structure in the form they are sent, and edits them there.
 * Field sizes and the field count are stored plus 64, types and the speaker digit as ASCII digits;
 * the accessors convert both ways. An editing step that cannot be done returns nullopt and changes
 * nothing; otherwise it returns the field to show first and the one to select. Entries past
 * FieldCount() are not in use and may hold old bytes.
 */
#include "kv410_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace kv410 {

int SpeakerDigit(const DeviceSettings& s) {
    const std::uint8_t b = s.bytes[4];
    return b >= '0' && b <= '7' ? b - '0' : 0;
}

void SetSpeaker(DeviceSettings& s, int digit) {
    // Copies 8 bytes, without the terminating zero; digit 3 then gives "ABNN3N00".
    std::memcpy(s.bytes, kInitialSettings, kSettingsLength);
    s.bytes[4] = static_cast<std::uint8_t>('0' + std::clamp(digit, 0, 7));
}

const char* TypeText(int typeIndex) {
    static const char* const texts[kTypeCount] = {"ASCII", "TIME", "DATE", "DATE&TIME"};
    return typeIndex >= 0 && typeIndex < kTypeCount ? texts[typeIndex] : "";
}

int FixedSize(int typeIndex) {
    switch (typeIndex) {
        case 1:
        case 2: return 8;
        case 3: return 17;
        default: return 0;
    }
}

namespace {

void SetDefaultField(FieldEntry& f) {
    std::memset(f.name, 0, sizeof f.name);
    f.name[0] = '?';
    f.size = 12 + 64;
    f.type = kAscii;
}

}  // namespace

void SetDefaults(RecordStructure& s) {
    std::memset(&s, 0, sizeof s);
    s.fieldDelimiter = ',';
    s.recordDelimiter = '\r';
    s.count = 1 + 64;
    SetDefaultField(s.fields[0]);
}

int FieldCount(const RecordStructure& s) {
    // A count byte of 0 would give -64; the clamp turns it into no fields, and keeps a large byte
    // within the array.
    return std::clamp(s.count - 64, 0, kMaxFields);
}

int FieldSize(const RecordStructure& s, int i) {
    // The index is not checked here or in the other field accessors; callers keep it from 0 to
    // kMaxFields - 1.
    return s.fields[i].size - 64;
}

int TypeIndex(const RecordStructure& s, int i) {
    const int t = s.fields[i].type - '0';
    return t >= 0 && t < kTypeCount ? t : 0;
}

std::string FieldName(const RecordStructure& s, int i) {
    const auto* n = reinterpret_cast<const char*>(s.fields[i].name);
    // An 8-character name fills the array without a zero, hence strnlen.
    return std::string(n, strnlen(n, kNameLength));
}

void SetFieldName(RecordStructure& s, int i, const std::string& name) {
    const size_t len = std::min<size_t>(name.size(), kNameLength);
    std::memcpy(s.fields[i].name, name.data(), len);
    // Only one zero is written; the bytes behind it keep the old name until PadNames() blanks
    // them.
    if (len < kNameLength) s.fields[i].name[len] = 0;
}

void SetFieldSize(RecordStructure& s, int i, int size) {
    s.fields[i].size = static_cast<std::uint8_t>(std::clamp(size, 1, kMaxFieldSize) + 64);
}

void SetFieldType(RecordStructure& s, int i, int typeIndex) {
    typeIndex = std::clamp(typeIndex, 0, kTypeCount - 1);
    s.fields[i].type = static_cast<std::uint8_t>('0' + typeIndex);
    if (const int fixed = FixedSize(typeIndex)) SetFieldSize(s, i, fixed);
}

int DelimiterWeight(std::uint8_t code) {
    return (code >= 0x20 && code <= 0x9F) || code == 0xDC ? 1 : 2;
}

int TotalSize(const RecordStructure& s) {
    const int n = FieldCount(s);
    // The default structure gives 14: 2 for the carriage return and 12 for its one field.
    int total = DelimiterWeight(s.recordDelimiter);
    if (n > 1) total += (n - 1) * DelimiterWeight(s.fieldDelimiter);
    for (int i = 0; i < n; ++i) total += FieldSize(s, i);
    return total;
}

std::string TotalText(int total) {
    return std::to_string(total) + (total > kMaxTotal ? " Too Large!" : " ");
}

std::string DelimiterEntryText(int code) {
    char text[8];
    if (code >= 0x20 && code <= 0x7E)
        std::snprintf(text, sizeof text, "%02X  %c", code, code);
    else
        std::snprintf(text, sizeof text, "%02X", code & 0xFF);
    return text;
}

void PadNames(RecordStructure& s) {
    const int n = FieldCount(s);
    for (int i = 0; i < n; ++i) {
        std::uint8_t* name = s.fields[i].name;
        // A full-length name has no zero, so find() returns the end and nothing is filled.
        auto* zero = std::find(name, name + kNameLength, std::uint8_t{0});
        std::fill(zero, name + kNameLength, std::uint8_t{' '});
    }
}

int StructureMessage(const RecordStructure& s, std::uint8_t (&buffer)[kMessageBuffer]) {
    std::memset(buffer, 0, sizeof buffer);
    const int n = FieldCount(s);
    const int sent = 3 + 10 * n;
    buffer[0] = '?';
    // Copies raw bytes, so the member order and the lack of padding are part of the message: two
    // fields copy 23 bytes and the function returns 24.
    std::memcpy(buffer + 1, &s, static_cast<size_t>(sent));
    return sent + 1;
}

int StructureStatus(int answer) {
    return answer == 1 ? 128 : answer;
}

int LastFirstVisible(const RecordStructure& s) {
    return FieldCount(s) - kVisibleRows;
}

std::optional<EditorStep> NewField(RecordStructure& s, const EditorView& v) {
    const int n = FieldCount(s);
    if (n >= kMaxFields) return std::nullopt;
    SetDefaultField(s.fields[n]);
    s.count = static_cast<std::uint8_t>(n + 1 + 64);
    // Scrolls only if the new field would fall below the six visible rows: with n 6 and first 0,
    // first becomes 1 and field 6 is selected.
    const int first = n > v.first + kVisibleRows - 1 ? n - (kVisibleRows - 1) : v.first;
    return EditorStep{first, n};
}

std::optional<EditorStep> DeleteField(RecordStructure& s, const EditorView& v) {
    const int n = FieldCount(s);
    if (v.selectedRow < 0 || n <= 1) return std::nullopt;
    const int removed = v.first + v.selectedRow;
    if (removed >= n) return std::nullopt;
    // Later entries close the gap; the freed last slot keeps its old bytes until NewField() resets
    // it.
    std::move(s.fields + removed + 1, s.fields + n, s.fields + removed);
    s.count = static_cast<std::uint8_t>(n - 1 + 64);
    const int last = n - 2;
    int first = v.first;
    // Moves the view up by one rather than leave a blank row: with 8 fields and first 2, a
    // deletion makes last 6, which is below 7, so first becomes 1.
    if (first != 0 && last < first + kVisibleRows - 1) --first;
    return EditorStep{first, std::min(removed, last)};
}

std::optional<EditorStep> MoveFieldUp(RecordStructure& s, const EditorView& v) {
    // Row 0 is refused even in a scrolled view, so a move stays within the visible rows.
    if (v.selectedRow <= 0) return std::nullopt;
    const int f = v.first + v.selectedRow;
    if (f >= FieldCount(s)) return std::nullopt;
    std::swap(s.fields[f], s.fields[f - 1]);
    return EditorStep{v.first, f - 1};
}

std::optional<EditorStep> MoveFieldDown(RecordStructure& s, const EditorView& v) {
    if (v.selectedRow < 0 || v.selectedRow >= kVisibleRows - 1) return std::nullopt;
    const int f = v.first + v.selectedRow;
    if (f >= FieldCount(s) - 1) return std::nullopt;
    std::swap(s.fields[f], s.fields[f + 1]);
    return EditorStep{v.first, f + 1};
}

std::optional<EditorStep> ScrollDown(const RecordStructure& s, const EditorView& v) {
    if (v.first >= LastFirstVisible(s)) return std::nullopt;
    const int first = v.first + 1;
    const int was = v.first + std::max(v.selectedRow, 0);
    // The selection moves on only when its field scrolls out: first 2 and row 0 give first 3 and
    // field 3. No selection counts as row 0.
    return EditorStep{first, std::max(was, first)};
}

std::optional<EditorStep> ScrollUp(const RecordStructure& s, const EditorView& v) {
    (void)s;
    if (v.first <= 0) return std::nullopt;
    const int first = v.first - 1;
    const int was = v.first + std::max(v.selectedRow, 0);
    // From first 3 and row 5, field 8 would drop out below, so field 7, the new bottom row, is
    // selected.
    return EditorStep{first, std::min(was, first + kVisibleRows - 1)};
}

}  // namespace kv410
