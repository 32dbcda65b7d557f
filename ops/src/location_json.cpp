/*
 * Turns location records into JSON and back, singly or as a whole configuration block, and merges
 * imported locations into a block. An import has two stages: ImportLocations builds and checks the
 * records without touching a block, then ApplyImport writes them, so a refused document changes
 * nothing. For each object LocationFromJson first fills the record with defaults and then lets
 * Reader overwrite what the JSON names, which is why an absent optional key keeps its default.
 */
#include "ops/location_json.h"

#include "core/address.h"
#include "core/location_fields.h"
#include "core/location_rules.h"
#include "ops/line_type.h"
#include "ops/location_check.h"

#include <cstring>
#include <filesystem>
#include <set>

namespace ops {

using nlohmann::json;

namespace {

// The communication bytes no dialog edits, in this order: 2, 4, 5, 6, 7, 8.
constexpr std::size_t kTerminalBytes[] = {core::kCommTerminal2, core::kCommTerminal4, core::kCommAddressPlace,
                                          core::kCommTerminal6, core::kCommTerminal7, core::kCommTerminal8};

// Null for a type byte that has no line type; LocationToJson then writes the byte itself as a
// number.
const char* TypeWord(std::uint8_t type) {
    const LineType* kind = LineTypeOf(type);
    return kind ? kind->word : nullptr;
}

// Serves both directions: LocationToJson writes these words and Reader::comm searches them. 'N',
// 'O' and 'E' must keep a non-null word, because comm compares a std::string with the result.
const char* ParityWord(char parity) {
    switch (parity) {
        case 'O': return "odd";
        case 'E': return "even";
        case 'N': return "none";
        default: return nullptr;
    }
}

// Works on a copy, so the const record stays untouched whatever ReadTimeoutField does with the
// bytes it gets.
int TimeoutOf(const core::LocationRecord& r) {
    char timeout[sizeof r.timeout];
    std::memcpy(timeout, r.timeout, sizeof timeout);
    return core::ReadTimeoutField(timeout);
}

// strnlen stops at the field's size, so a field filled to its last byte with no terminator is
// still read within its bounds.
std::string Text(const char* field, std::size_t size) {
    return core::Utf8FromRecordText(std::string_view(field, strnlen(field, size)));
}

// Reads one object into the record, field by field; the first refusal ends it.
class Reader {
public:
    Reader(const json& o, core::LocationRecord& r, std::string* error) : o_(o), r_(r), error_(error) {}

    // Fields read before a refusal stay written in the record, so a caller that gets false must
    // not use it. A key handled by a new step must also go into the known set, or it is refused
    // before the step runs.
    bool run() {
        static const std::set<std::string> known = {
            "name", "type", "nameLocked", "autoRate", "addresses", "folder", "call", "init", "dial", "hangup",
            "host", "port", "timeout", "com", "rate", "stopBits", "parity", "terminalCharacters"};
        if (!o_.is_object()) return fail("", "a location is a JSON object");
        // Unknown keys are refused rather than skipped, so a misspelt optional key can't quietly
        // leave its default in place.
        for (const auto& [key, value] : o_.items())
            if (!known.count(key)) return fail(key, "unknown field (docs/configuration.md lists the fields)");
        if (!o_.contains("name")) return fail("name", "missing");
        const struct {
            const char* key;
            char* field;
            std::size_t size;
        } texts[] = {
            {"name", r_.name, core::kRecNameSize},           {"call", r_.call, core::kRecCallSize},
            {"init", r_.init, core::kRecInitSize},           {"dial", r_.dial, core::kRecDialSize},
            {"hangup", r_.hangup, core::kRecHangupSize},     {"host", r_.ipAddress, core::kRecIpAddressSize},
        };
        for (const auto& t : texts)
            if (!text(t.key, t.field, t.size)) return false;
        if (!port() || !type() || !flags() || !addresses() || !folder() || !timeout() || !comm()) return false;
        // Must follow all the steps above: which texts have to be filled depends on the line type,
        // so the test needs the finished record.
        if (auto refusal = ops::CheckLocation(r_)) return fail("", refusal->message);
        return true;
    }

private:
    // Puts the location's name, when it is readable, and the key before the reason: name "Lab"
    // with a port of true gives Lab: "port": must be a text. It returns false each time, so a step
    // can end with return fail(...).
    bool fail(const std::string& key, const std::string& why) {
        std::string s;
        if (o_.is_object() && o_.contains("name") && o_["name"].is_string()) s = o_["name"].get<std::string>() + ": ";
        if (!key.empty()) s += "\"" + key + "\": ";
        *error_ = s + why;
        return false;
    }

    bool text(const char* key, char* field, std::size_t size) {
        // The contains test has to come first here and in the other steps: operator[] on a const
        // json with an absent key is undefined behaviour, not an insertion.
        if (!o_.contains(key)) return true;
        const json& v = o_[key];
        if (!v.is_string()) return fail(key, "must be a text");
        // Converted before it is measured, because the limit counts the record's own characters
        // and not UTF-8 bytes. One byte of the field is held back: a size of 20 takes 19
        // characters.
        const core::RecordTextResult t = core::RecordTextFromUtf8(v.get<std::string>());
        if (t.unstorable) return fail(key, core::UnstorableText(*t.unstorable));
        if (t.text.size() > size - 1)
            return fail(key, "takes at most " + std::to_string(size - 1) + " characters");
        core::SetFieldText(field, size, t.text);
        return true;
    }

    bool port() {
        if (!o_.contains("port")) return true;
        const json& v = o_["port"];
        // A port may be given as a number or as a text: 3001 is stored as "3001". A negative or
        // fractional number is not unsigned, so it goes on to text() and is refused there.
        if (v.is_number_unsigned()) {
            core::SetFieldText(r_.port, std::to_string(v.get<unsigned long>()));
            return true;
        }
        return text("port", r_.port, core::kRecPortSize);
    }

    bool type() {
        if (!o_.contains("type")) return true;
        const json& v = o_["type"];
        // Matches against the same table that TypeWord writes from, so a word written by an export
        // is found again here.
        for (const LineType& kind : LineTypes())
            if (v.is_string() && v.get<std::string>() == kind.word) {
                r_.type = kind.type;
                return true;
            }
        return fail("type", "is \"direct\", \"modem\" or \"tcp\"");
    }

    bool flags() {
        for (const char* key : {"nameLocked", "autoRate"}) {
            if (!o_.contains(key)) continue;
            if (!o_[key].is_boolean()) return fail(key, "is true or false");
            (std::strcmp(key, "autoRate") == 0 ? r_.autoRate : r_.nameLock) = o_[key].get<bool>() ? 1 : 0;
        }
        return true;
    }

    bool addresses() {
        if (!o_.contains("addresses")) return true;
        if (!o_["addresses"].is_string()) return fail("addresses", "is a text of address letters, e.g. \"ABC\"");
        // Cleared first, so the given letters replace the default addresses instead of adding to
        // them. "AAB" enables A and B, a repeated letter doing no harm, and an empty text leaves
        // no address enabled.
        for (auto& f : r_.addressFlags) f = 0;
        for (char c : o_["addresses"].get<std::string>()) {
            const int i = core::AddressIndexChecked(c);
            if (i < 0) return fail("addresses", std::string("'") + c + "' is no address (A to Y, 0 to 6)");
            r_.addressFlags[i] = 1;
        }
        return true;
    }

    bool folder() {
        if (!o_.contains("folder")) return true;
        if (!o_["folder"].is_string()) return fail("folder", "must be a text");
        // A path: the file system's own bytes, not a record text.
        std::string d = o_["folder"].get<std::string>();
        const char sep = static_cast<char>(std::filesystem::path::preferred_separator);
        // The separator is added before the length test, so the completed path is what must fit: a
        // path of exactly kMaxDirectory bytes without its separator is refused. An empty folder
        // stays empty.
        if (!d.empty() && d.back() != sep) d += sep;  // as Choose Directory completes a typed path
        if (d.size() > core::kMaxDirectory)
            return fail("folder", "takes at most " + std::to_string(core::kMaxDirectory) + " bytes");
        core::SetFieldText(r_.directory, d);
        return true;
    }

    bool timeout() {
        if (!o_.contains("timeout")) return true;
        if (!o_["timeout"].is_number_integer()) return fail("timeout", "is a number of seconds, 1 to 5");
        const long long s = o_["timeout"].get<long long>();
        // The range is narrowed before the cast to int, which could otherwise turn a large number
        // into a valid one: 4294967299 would become 3 in 32 bits. Such values are tested as 0,
        // which lies outside 1 to 5.
        if (auto refusal = core::CheckTimeout(s < -1000 || s > 1000 ? 0 : static_cast<int>(s)))
            return fail("timeout", refusal->message);
        // StoreTimeoutField is handed one less than the seconds given: 1 to 5 become 0 to 4.
        core::StoreTimeoutField(r_.timeout, static_cast<int>(s) - 1);
        return true;
    }

    // Each key is independent and changes only its own part of the communication settings; an
    // absent one leaves the default.
    bool comm() {
        if (o_.contains("com")) {
            const json& v = o_["com"];
            if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > core::kMaxComPort)
                return fail("com", "is the serial port's number, 1 to 128 (COM1 to COM128)");
            r_.comm.port = static_cast<std::uint8_t>(v.get<long long>());
        }
        if (o_.contains("rate")) {
            const json& v = o_["rate"];
            // A zero code means that no such rate exists. A value that is not an integer is given
            // the same code, so one test refuses both.
            const char code = v.is_number_integer() ? core::BaudCodeOfRate(static_cast<int>(v.get<long long>())) : '\0';
            if (!code) return fail("rate", "is one of 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600");
            r_.comm.baud = code;
        }
        if (o_.contains("stopBits")) {
            const json& v = o_["stopBits"];
            if (!v.is_number_integer() || (v.get<long long>() != 1 && v.get<long long>() != 2))
                return fail("stopBits", "is 1 or 2");
            // The record holds the character '1' or '2', not the number; LocationToJson turns it
            // back.
            r_.comm.stopBits = v.get<long long>() == 1 ? '1' : '2';
        }
        if (o_.contains("parity")) {
            const json& v = o_["parity"];
            bool found = false;
            // Tries each parity letter through ParityWord, so the words are spelled in one place:
            // "odd" matches at 'O', and that letter is stored.
            for (char p : {'N', 'O', 'E'})
                if (v.is_string() && v.get<std::string>() == ParityWord(p)) r_.comm.parity = p, found = true;
            if (!found) return fail("parity", "is \"none\", \"odd\" or \"even\"");
        }
        if (o_.contains("terminalCharacters")) {
            const json& v = o_["terminalCharacters"];
            if (!v.is_string() || v.get<std::string>().size() != std::size(kTerminalBytes))
                return fail("terminalCharacters", "is a text of 6 characters");
            const std::string s = v.get<std::string>();
            auto* bytes = reinterpret_cast<char*>(&r_.comm);
            // Character i goes to the byte offset kTerminalBytes[i] within comm. The order of that
            // table is therefore part of the file format: reordering it would send the characters
            // of existing files to other bytes.
            for (std::size_t i = 0; i < s.size(); ++i) bytes[kTerminalBytes[i]] = s[i];
        }
        return true;
    }

    const json& o_;
    core::LocationRecord& r_;
    std::string* error_;
};

}  // namespace

// A key added here must also be known to Reader, or an exported file is refused on import as
// having an unknown field. Codes without a word or rate are written in raw form rather than
// dropped.
json LocationToJson(const core::LocationRecord& r) {
    json o;
    o["name"] = Text(r.name, sizeof r.name);
    if (const char* t = TypeWord(r.type)) o["type"] = t;
    else o["type"] = static_cast<int>(r.type);
    o["nameLocked"] = r.nameLock != 0;
    o["autoRate"] = r.autoRate != 0;
    std::string letters;
    for (int i = 0; i < core::kAddressCount; ++i)
        if (core::AddressEnabled(r, i)) letters += core::AddressLetter(i);
    o["addresses"] = letters;
    // Not passed through Text: the path's bytes go out as they are, just as Reader::folder stores
    // them.
    o["folder"] = std::string(core::FieldText(r.directory));
    o["call"] = Text(r.call, sizeof r.call);
    o["init"] = Text(r.init, sizeof r.init);
    o["dial"] = Text(r.dial, sizeof r.dial);
    o["hangup"] = Text(r.hangup, sizeof r.hangup);
    o["host"] = Text(r.ipAddress, sizeof r.ipAddress);
    o["port"] = Text(r.port, sizeof r.port);
    o["timeout"] = TimeoutOf(r);
    o["com"] = static_cast<int>(r.comm.port);
    if (const int rate = core::RateOfBaudCode(r.comm.baud)) o["rate"] = rate;
    else o["rate"] = std::string(1, r.comm.baud);
    // Any other byte is written as its numeric value: a stored '3' comes out as 51.
    o["stopBits"] = r.comm.stopBits == '1' ? 1 : r.comm.stopBits == '2' ? 2 : static_cast<int>(r.comm.stopBits);
    if (const char* p = ParityWord(r.comm.parity)) o["parity"] = p;
    else o["parity"] = std::string(1, r.comm.parity);
    std::string terminal;
    const auto* bytes = reinterpret_cast<const char*>(&r.comm);
    for (std::size_t b : kTerminalBytes) terminal += bytes[b];
    o["terminalCharacters"] = core::Utf8FromRecordText(terminal);
    return o;
}

bool LocationFromJson(const json& object, core::LocationRecord& record, const std::string& defaultDirectory,
                      std::string* error) {
    // Overwrites the whole record before anything is read, so its earlier content is gone even
    // when the JSON is then refused.
    core::InitNewRecord(record, defaultDirectory);
    return Reader(object, record, error).run();
}

json ExportLocations(const core::ConfigBlock& block) {
    json list = json::array();
    // Slots with an empty name count as free and are left out, so the list does not keep slot
    // numbers. That is why the current location is written by name below.
    for (int i = 0; i < core::kLocationCount; ++i) {
        const core::LocationRecord& r = core::LocationAt(block, i);
        if (!core::FieldText(r.name).empty()) list.push_back(LocationToJson(r));
    }
    json doc{{"format", kLocationsFormat}, {"version", kLocationsVersion}, {"locations", list}};
    // An index out of range, or one on a free slot, leaves "current" out of the document; an
    // import then keeps the block's own current location.
    const int current = block.currentIndex;
    if (current >= 0 && current < core::kLocationCount) {
        const core::LocationRecord& r = core::LocationAt(block, current);
        if (!core::FieldText(r.name).empty()) doc["current"] = Text(r.name, sizeof r.name);
    }
    return doc;
}

std::optional<ImportedLocations> ImportLocations(const json& doc, const std::string& defaultDirectory,
                                                 std::string* error) {
    // The format is tested before the version, so an unrelated JSON file is not reported as a
    // wrong version.
    if (!doc.is_object() || !doc.contains("format") || doc["format"] != kLocationsFormat) {
        *error = std::string("not a locations file (\"format\": \"") + kLocationsFormat + "\" expected)";
        return std::nullopt;
    }
    if (!doc.contains("version") || doc["version"] != kLocationsVersion) {
        *error = "locations file of another version (" + std::to_string(kLocationsVersion) + " expected)";
        return std::nullopt;
    }
    if (!doc.contains("locations") || !doc["locations"].is_array()) {
        *error = "\"locations\" must be a list";
        return std::nullopt;
    }
    ImportedLocations out;
    std::set<std::string> names;
    for (const json& o : doc["locations"]) {
        core::LocationRecord r;
        // One refused location refuses the whole import; the records read so far are dropped.
        if (!LocationFromJson(o, r, defaultDirectory, error)) return std::nullopt;
        const std::string name(core::FieldText(r.name));
        // Names are compared as stored in the record, after conversion. A repeat has to be refused
        // because ApplyImport matches by name, and the second record would overwrite the first.
        if (!names.insert(name).second) {
            *error = core::Utf8FromRecordText(name) + ": twice in the file";
            return std::nullopt;
        }
        out.records.push_back(r);
    }
    if (doc.contains("current")) {
        const json& c = doc["current"];
        const core::RecordTextResult t = c.is_string() ? core::RecordTextFromUtf8(c.get<std::string>())
                                                       : core::RecordTextResult{{}, U'\uFFFD'};
        if (t.unstorable || !names.count(t.text)) {
            *error = "\"current\" names no location of the file";
            return std::nullopt;
        }
        out.current = t.text;
    }
    return out;
}

// Counts before it writes, so a refusal leaves the block unchanged: three new names with two free
// slots stop here. Relies on the names in the import being distinct, which ImportLocations
// ensures.
std::optional<std::vector<ImportStep>> ApplyImport(core::ConfigBlock& block, const ImportedLocations& in,
                                                   std::string* error) {
    int free = 0, added = 0;
    for (int i = 0; i < core::kLocationCount; ++i)
        if (core::FieldText(core::LocationAt(block, i).name).empty()) ++free;
    // Only names the block lacks need a slot; the others are written over their namesakes.
    for (const core::LocationRecord& r : in.records)
        if (core::FindLocationByName(block, core::FieldText(r.name)) < 0) ++added;
    if (added > free) {
        *error = std::to_string(added) + " new locations, but only " + std::to_string(free) + " of " +
                 std::to_string(core::kLocationCount) + " slots are free";
        return std::nullopt;
    }
    std::vector<ImportStep> steps;
    for (const core::LocationRecord& r : in.records) {
        const std::string name(core::FieldText(r.name));
        int slot = core::FindLocationByName(block, name);
        ImportChange change = ImportChange::Replaced;
        if (slot < 0) {
            slot = core::FindLocationByName(block, "");
            change = ImportChange::Added;
        } else if (SameLocation(core::LocationAt(block, slot), r)) {
            change = ImportChange::Unchanged;
        }
        // An unchanged location is not copied, so its slot keeps even the bytes that SameLocation
        // does not compare.
        if (change != ImportChange::Unchanged) core::LocationAt(block, slot) = r;
        steps.push_back({name, change});
    }
    // Done after the loop, because the current location may be one that was only just added.
    if (in.current) block.currentIndex = core::FindLocationByName(block, *in.current);
    return steps;
}

// Compares what the fields mean, not their raw bytes: flags of 1 and 2 are equal. Only comm is
// compared byte for byte. A field added to the record must be added here too, or ApplyImport takes
// a change in it for Unchanged and drops it.
bool SameLocation(const core::LocationRecord& a, const core::LocationRecord& b) {
    for (int i = 0; i < core::kAddressCount; ++i)
        if (core::AddressEnabled(a, i) != core::AddressEnabled(b, i)) return false;
    return (a.nameLock != 0) == (b.nameLock != 0) && a.type == b.type && (a.autoRate != 0) == (b.autoRate != 0) &&
           core::FieldText(a.name) == core::FieldText(b.name) && core::FieldText(a.call) == core::FieldText(b.call) &&
           core::FieldText(a.init) == core::FieldText(b.init) && core::FieldText(a.dial) == core::FieldText(b.dial) &&
           core::FieldText(a.hangup) == core::FieldText(b.hangup) &&
           core::FieldText(a.ipAddress) == core::FieldText(b.ipAddress) &&
           core::FieldText(a.port) == core::FieldText(b.port) && TimeoutOf(a) == TimeoutOf(b) &&
           core::FieldText(a.directory) == core::FieldText(b.directory) &&
           std::memcmp(&a.comm, &b.comm, sizeof a.comm) == 0;
}

}  // namespace ops
