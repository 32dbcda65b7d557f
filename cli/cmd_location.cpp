// tarvex location: the Connect and Location dialogs without the window. add, edit, remove, show,
// export and import, with the dialogs' rules (core/location_rules.h) and the schema of
// ops/location_json.h. A change is made under the configuration's lock on a fresh read of the
// file and written whole through a temporary file, as the window writes it; while a window has
// the file open the change is refused (exit 5), since the window would write its own copy back.
#include "commands.h"

#include "core/address.h"
#include "core/config_file.h"
#include "core/location_fields.h"
#include "core/location_rules.h"
#include "core/safe_text.h"
#include "ops/config_lock.h"
#include "ops/location_check.h"
#include "ops/location_json.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

namespace cli {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The options of add and edit; each counts only when given.
struct FieldOptions {
    // The strings and numbers are filled by CLI11 while it parses, through the references
    // AddFieldOptions binds, so the struct must stay where it is until the command has run.
    std::string tcp, serial, modem, number, init, dial, hangup, addresses, folder, parity;
    int rate = 0, timeout = 0, stopBits = 0;
    bool autoRate = false, noAutoRate = false;
    // These pointers tell a given option from a default: "--timeout 0" has a count of 1 and is
    // refused, while no --timeout leaves the record's value alone. ApplyFields follows them
    // without a null check, so AddFieldOptions must have set them first.
    CLI::Option *oTcp{}, *oSerial{}, *oModem{}, *oNumber{}, *oInit{}, *oDial{}, *oHangup{}, *oAddresses{},
        *oFolder{}, *oParity{}, *oRate{}, *oTimeout{}, *oStopBits{}, *oAutoRate{}, *oNoAutoRate{};
};

// What the six subcommands parse into. They can share name because exactly one of them runs, but
// add and edit need separate FieldOptions: each binds its own CLI::Option pointers, and a shared
// set would keep just those bound last.
struct LocationArgs {
    std::string name, rename, file;
    bool dryRun = false;
    FieldOptions addFields, editFields;
    CLI::App *add{}, *edit{}, *remove{}, *show{}, *exportApp{}, *importApp{};
    CLI::Option* oRename{};
};

// The option that sets a field the dialogs name so, for a refusal's hint.
const char* OptionOfField(const std::string& field) {
    // The left column must match the field names in a refusal from the location rules, letter for
    // letter. Several fields can lead to one option, as "IP Addr" and "Port" both do to --tcp.
    static const std::pair<const char*, const char*> kOptions[] = {
        {"Name", "NAME"},           {"Call", "--number"},      {"Init", "--init"},       {"Dial", "--dial"},
        {"Hangup", "--hangup"},     {"IP Addr", "--tcp"},      {"Port", "--tcp"},        {"Timeout", "--timeout"},
        {"Baud", "--rate"},         {"StopBits", "--stop-bits"}, {"Parity", "--parity"},
        {"Com Port", "--serial or --modem"}, {"Addr", "--addresses"}, {"Path", "--folder"},
        {"Type", "--tcp, --serial or --modem"}};
    for (const auto& [f, o] : kOptions)
        if (field == f) return o;
    // A field without a row is no error: ApplyFields then gives the refusal without a hint.
    return nullptr;
}

// A record text from the command line (UTF-8); false with the dialog's message.
bool RecordText(const std::string& utf8, const char* field, std::string* out, std::string* error) {
    // The conversion comes back with either the text or, in unstorable, what a record cannot hold;
    // *out is written only when all of it converts.
    const core::RecordTextResult t = core::RecordTextFromUtf8(utf8);
    if (t.unstorable) {
        *error = std::string(field) + ": " + core::UnstorableText(*t.unstorable);
        return false;
    }
    *out = t.text;
    return true;
}

// Puts one option's text into a fixed-size field of the record. The length is measured after
// conversion, so it counts record characters and not UTF-8 bytes, and one byte of the field is
// kept back: a 48-byte field takes 47 characters. Longer text is refused rather than cut, and the
// field then keeps its old content.
bool SetText(char* field, std::size_t size, const std::string& utf8, const char* label, std::string* error) {
    std::string text;
    if (!RecordText(utf8, label, &text, error)) return false;
    if (text.size() > size - 1) {
        *error = std::string(label) + " takes at most " + std::to_string(size - 1) + " characters (" +
                 std::to_string(text.size()) + " given)";
        return false;
    }
    core::SetFieldText(field, size, text);
    return true;
}

// "COM3", "com3" or "3": the port number; 0 for anything else (refused by the rules).
std::uint8_t ComNumber(std::string text) {
    // The prefix goes only when something follows it: "com12" becomes "12", while a bare "COM"
    // stays as it is and fails the digit test below.
    if (text.size() > 3 && (text[0] == 'C' || text[0] == 'c') && (text[1] == 'O' || text[1] == 'o') &&
        (text[2] == 'M' || text[2] == 'm'))
        text = text.substr(3);
    // At most three digits get through, so stoi can neither throw nor overflow; "-1", "3a" and
    // "1000" all end here as 0.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    const int n = std::stoi(text);
    // The range is tested while n is still an int. Narrowed first, 259 would turn into port 3.
    return n >= 1 && n <= core::kMaxComPort ? static_cast<std::uint8_t>(n) : 0;
}

// The options given, applied to the record as the dialogs would store them; false with the
// reason. What the rules refuse is left for CheckLocation to name.
bool ApplyFields(const FieldOptions& f, core::LocationRecord& r, std::string* error) {
    if (f.oTcp->count()) {
        // The last colon divides host from port, so a host with colons of its own stays whole:
        // "::1:3001" gives "::1" and "3001". An empty half gets past this point and is left to the
        // check at the end.
        const std::size_t colon = f.tcp.rfind(':');
        if (colon == std::string::npos) {
            *error = "--tcp takes HOST:PORT (e.g. 192.168.1.20:3001)";
            return false;
        }
        r.type = core::kTypeTcpIp;
        if (!SetText(r.ipAddress, sizeof r.ipAddress, f.tcp.substr(0, colon), "IP Addr", error) ||
            !SetText(r.port, sizeof r.port, f.tcp.substr(colon + 1), "Port", error))
            return false;
    }
    // AddFieldOptions makes --tcp, --serial and --modem exclude one another, so at most one of
    // these branches sets the type. With none given, the record keeps the type it came with, which
    // is what lets edit change a single field.
    if (f.oSerial->count()) r.type = core::kTypeDirect, r.comm.port = ComNumber(f.serial);
    if (f.oModem->count()) r.type = core::kTypeModem, r.comm.port = ComNumber(f.modem);
    // The four text options differ only in their target, so a table drives them. The sizes are
    // taken here, where the fields are still arrays; through the char* in the table sizeof would
    // give the size of a pointer.
    const struct {
        CLI::Option* given;
        const std::string& value;
        char* field;
        std::size_t size;
        const char* label;
    } texts[] = {
        {f.oNumber, f.number, r.call, sizeof r.call, "Call"},
        {f.oInit, f.init, r.init, sizeof r.init, "Init"},
        {f.oDial, f.dial, r.dial, sizeof r.dial, "Dial"},
        {f.oHangup, f.hangup, r.hangup, sizeof r.hangup, "Hangup"},
    };
    for (const auto& t : texts)
        if (t.given->count() && !SetText(t.field, t.size, t.value, t.label, error)) return false;
    // The record keeps a code for the line rate, not the number typed.
    if (f.oRate->count()) r.comm.baud = core::BaudCodeOfRate(f.rate);
    // Stop bits are stored as the characters '1' and '2'. Another number, such as 3, stores '\0'
    // instead of quietly keeping the old setting, so the final check sees a bad value; parity
    // below works the same way.
    if (f.oStopBits->count()) r.comm.stopBits = f.stopBits == 1 ? '1' : f.stopBits == 2 ? '2' : '\0';
    if (f.oParity->count()) {
        const std::string p = f.parity;
        r.comm.parity = p == "none" || p == "N" || p == "n"  ? 'N'
                        : p == "odd" || p == "O" || p == "o" ? 'O'
                        : p == "even" || p == "E" || p == "e" ? 'E'
                                                              : '\0';
    }
    if (f.oAutoRate->count()) r.autoRate = 1;
    if (f.oNoAutoRate->count()) r.autoRate = 0;
    // The value is checked before it is stored because the field holds one less than the seconds
    // typed: --timeout 3 is kept as 2. After the subtraction a message could no longer speak of
    // the number the user gave.
    if (f.oTimeout->count()) {
        if (auto refusal = core::CheckTimeout(f.timeout)) {
            *error = refusal->message;
            return false;
        }
        core::StoreTimeoutField(r.timeout, f.timeout - 1);
    }
    if (f.oAddresses->count()) {
        // The list replaces the addresses in use and does not add to them, so the flags are
        // cleared first: "A,C" on a record that had A and B leaves A and C.
        for (auto& flag : r.addressFlags) flag = 0;
        if (f.addresses == "all") {
            for (auto& flag : r.addressFlags) flag = 1;
        } else {
            for (char c : f.addresses) {
                // Commas and blanks are skipped wherever they stand, so "A,B", "A B" and "AB" mean
                // the same, and a letter given twice just sets its flag again.
                if (c == ',' || c == ' ') continue;
                const int i = core::AddressIndexChecked(c);
                if (i < 0) {
                    *error = std::string("Addr: '") + c + "' is no address (A to Y, 0 to 6; e.g. --addresses A,B,C)";
                    return false;
                }
                r.addressFlags[i] = 1;
            }
        }
    }
    if (f.oFolder->count()) {
        // Choose Directory offers only folders that exist, and stores the full path with its
        // separator at the end.
        std::error_code ec;
        // With the error code passed in, a path that cannot be examined counts as no directory and
        // is refused here instead of throwing.
        if (!fs::is_directory(f.folder, ec)) {
            *error = "Path: " + core::EscapeName(f.folder) + " is no directory";
            return false;
        }
        // The path is made independent of the working directory: "../data" given in /home/x/y
        // becomes /home/x/data. The normalising works on the text alone, so symbolic links in the
        // path are not resolved.
        std::string d = fs::absolute(f.folder, ec).lexically_normal().string();
        const char sep = static_cast<char>(fs::path::preferred_separator);
        // Input that already ends in a separator, as "data/" does, must not get a second one.
        if (d.empty() || d.back() != sep) d += sep;
        // The check sees the text exactly as it would be stored, with the separator added above.
        if (auto refusal = core::CheckDirectoryText(d)) {
            *error = refusal->message;
            return false;
        }
        core::SetFieldText(r.directory, d);
    }
    // The record is checked as a whole, after the options are in, because a change can be valid or
    // not depending on fields that were already there. On a refusal r is left partly changed, so
    // callers pass a local copy and store it only after true.
    if (auto refusal = ops::CheckLocation(r)) {
        *error = refusal->message;
        if (const char* option = OptionOfField(refusal->field)) *error += std::string(" (") + option + ")";
        return false;
    }
    return true;
}

// The configuration held for a change: the lock, and the table read afresh under it.
class Change {
public:
    // Keeps references only, so the report and the configuration must outlive it. Nothing is
    // locked or read until begin() is called.
    Change(Report& report, Configuration& config) : report_(report), config_(config) {}

    // Takes the lock and reads the file again; 0, or the exit code (reported).
    int begin() {
        // The order matters: the directory must exist before a lock can be taken for a file in it,
        // and the file must be read after the lock is held, or a change made by another process in
        // between would be overwritten by commit().
        std::error_code ec;
        fs::create_directories(fs::path(config_.writePath).parent_path(), ec);
        switch (lock_.takeWaiting(config_.writePath, ops::ThisProcess("tarvex", std::string()), 5000)) {
            case ops::LocationLock::Take::Taken: break;
            case ops::LocationLock::Take::Held:
                return report_.fail(kExitInUse, "", '\0',
                                    config_.writePath + " is open in " + lock_.holder().describe() +
                                        ": it writes its own copy back when it ends, so nothing was changed. "
                                        "Close it first, or make the change in its Connect dialog");
            case ops::LocationLock::Take::Failed:
                return report_.fail(kExitLocalFile, "", '\0', config_.writePath + ": cannot be written (" +
                                                                    lock_.error() + ")");
        }
        // A missing file is accepted: the block stays as it was loaded, and commit() then creates
        // the file. Reading uses path while the lock and the write use writePath, and the two may
        // differ.
        if (fs::exists(config_.path, ec) && !core::ReadConfiguration(*config_.block, config_.path))
            return report_.fail(kExitLocalFile, "", '\0', config_.path + ": not a whole configuration file");
        return 0;
    }

    // Writes the entire block, not just the changed record, which is why it may follow only a
    // begin() that returned 0.
    int commit() {
        if (!core::WriteConfiguration(*config_.block, config_.writePath))
            return report_.fail(kExitLocalFile, "", '\0', config_.writePath + ": could not be written");
        return 0;
    }

    // This is the configuration's own block and not a copy, so what is changed here shows in
    // config at once, even before commit(). The slot numbers a command uses must be looked up
    // after begin(), which may have replaced the content.
    core::ConfigBlock& block() { return *config_.block; }

private:
    Report& report_;
    Configuration& config_;
    // The lock lives as long as this object, so a command keeps its Change in scope until commit()
    // has returned.
    ops::ConfigLock lock_;
};

// Reports a finished change, so it is called after commit() has succeeded. The name is escaped for
// the text line alone; the JSON object carries it as it was typed.
void Done(Report& report, const Configuration& config, const char* change, const std::string& name) {
    report.result(std::string(change) + " " + core::EscapeName(name) + " (in " + config.writePath + ")",
                  json{{"type", "location"}, {"change", change}, {"location", name}, {"config", config.writePath}});
}

// The name a command gives, as record text; false (reported) when a record cannot hold it.
bool NameArgument(Report& report, const std::string& utf8, std::string* name) {
    // This tests the characters and not the length; the length is checked when SetText stores the
    // name.
    std::string error;
    if (RecordText(utf8, "Name", name, &error)) return true;
    report.fail(kExitUsage, utf8, '\0', error);
    return false;
}

// Adds a location in the first slot found free. The name is converted before the lock is taken, so
// a name that cannot be stored is refused without waiting for another process.
int Add(Report& report, Configuration& config, const LocationArgs& a) {
    std::string name, error;
    if (!NameArgument(report, a.name, &name)) return kExitUsage;
    Change change(report, config);
    if (const int code = change.begin()) return code;
    if (core::FindLocationByName(change.block(), name) >= 0) return report.fail(kExitUsage, a.name, '\0', core::kNameExistsText);
    // A slot is free when its name is empty, so looking up the empty name finds one; Remove frees
    // a slot in just this way.
    const int slot = core::FindLocationByName(change.block(), "");
    if (slot < 0)
        return report.fail(kExitUsage, a.name, '\0',
                           "all 32 locations are in use (tarvex location remove one first)");
    // The record is built apart from the block and copied in only when the name and all the
    // options have passed, so a refusal leaves the slot as it was. InitNewRecord comes first
    // because the options overwrite its defaults.
    core::LocationRecord r;
    core::InitNewRecord(r, core::DefaultDirectory());
    if (!SetText(r.name, sizeof r.name, a.name, "Name", &error) || !ApplyFields(a.addFields, r, &error))
        return report.fail(kExitUsage, a.name, '\0', error);
    core::LocationAt(change.block(), slot) = r;
    if (const int code = change.commit()) return code;
    Done(report, config, "added", a.name);
    return kExitOk;
}

// Changes the options given and keeps the other fields, by working on a copy of the stored record.
int Edit(Report& report, Configuration& config, const LocationArgs& a) {
    std::string name, error;
    if (!NameArgument(report, a.name, &name)) return kExitUsage;
    Change change(report, config);
    if (const int code = change.begin()) return code;
    const int slot = core::FindLocationByName(change.block(), name);
    if (slot < 0) return report.fail(kExitUsage, a.name, '\0', "unknown location (tarvex locations lists them)");
    core::LocationRecord r = core::LocationAt(change.block(), slot);
    r.nameLock = 1;  // as the Connect dialog's Edit
    if (a.oRename->count()) {
        std::string newName;
        if (!NameArgument(report, a.rename, &newName)) return kExitUsage;
        const int other = core::FindLocationByName(change.block(), newName);
        // Finding the location itself is no clash, so renaming it to the name it already has goes
        // through; a name held by another slot is refused, as lookups go by name.
        if (other >= 0 && other != slot) return report.fail(kExitUsage, a.rename, '\0', core::kNameExistsText);
        if (!SetText(r.name, sizeof r.name, a.rename, "Name", &error)) return report.fail(kExitUsage, a.name, '\0', error);
    }
    if (!ApplyFields(a.editFields, r, &error)) return report.fail(kExitUsage, a.name, '\0', error);
    core::LocationAt(change.block(), slot) = r;
    if (const int code = change.commit()) return code;
    // After a rename the location can be found only under its new name, so that is the one
    // reported.
    Done(report, config, "changed", a.oRename->count() ? a.rename : a.name);
    return kExitOk;
}

int Remove(Report& report, Configuration& config, const LocationArgs& a) {
    std::string name;
    if (!NameArgument(report, a.name, &name)) return kExitUsage;
    Change change(report, config);
    if (const int code = change.begin()) return code;
    const int slot = core::FindLocationByName(change.block(), name);
    if (slot < 0) return report.fail(kExitUsage, a.name, '\0', "unknown location (tarvex locations lists them)");
    // As the Connect dialog's Delete: the name goes, the other bytes stay until the slot is reused.
    if (change.block().currentIndex == slot) change.block().currentIndex = -1;
    // The empty name is what marks the slot as free for Add.
    core::SetFieldText(core::LocationAt(change.block(), slot).name, "");
    if (const int code = change.commit()) return code;
    Done(report, config, "removed", a.name);
    return kExitOk;
}

// Reads the block as it was loaded, without a lock and without a fresh read, so it also works
// while a window has the file open.
int Show(Report& report, Configuration& config, const LocationArgs& a) {
    std::string name;
    if (!NameArgument(report, a.name, &name)) return kExitUsage;
    const int slot = core::FindLocationByName(*config.block, name);
    if (slot < 0)
        return report.fail(kExitUsage, a.name, '\0', "unknown location (not in " + config.path + "; tarvex locations lists them)");
    json o = ops::LocationToJson(core::LocationAt(*config.block, slot));
    if (report.options().json) {
        // The record is the export's location object; "type" of the line is the record's own.
        report.result("", json{{"type", "location"}, {"location", a.name}, {"record", o}});
        return kExitOk;
    }
    // One line for each field, the key and the value with a tab between. Strings are printed bare,
    // while other values appear as JSON writes them, such as 9600 or true.
    for (const auto& [key, value] : o.items())
        report.result(key + "\t" + core::EscapeName(value.is_string() ? value.get<std::string>() : value.dump()), o);
    return kExitOk;
}

// The output is the JSON document itself whatever the output options say, so nothing goes through
// the report. Bytes that are not valid UTF-8 are replaced; by default dump() would throw on them.
int Export(Report&, Configuration& config) {
    std::cout << ops::ExportLocations(*config.block).dump(2, ' ', false, json::error_handler_t::replace) << '\n';
    // Flushing before the stream is tested lets a full disk or another failed write show in the
    // exit code.
    std::cout.flush();
    return std::cout ? kExitOk : kExitLocalFile;
}

// Reads and checks the whole document before taking the lock, so waiting on stdin or on a slow
// file does not keep others out of the configuration.
int Import(Report& report, Configuration& config, const LocationArgs& a) {
    std::string text;
    if (a.file == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
        std::ifstream in(a.file, std::ios::binary);
        if (!in) return report.fail(kExitLocalFile, "", '\0', a.file + ": cannot be read");
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // With exceptions turned off, a syntax error yields a discarded value, which the next line
    // turns into a message.
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) return report.fail(kExitUsage, "", '\0', a.file + ": not JSON");
    std::string error;
    const auto locations = ops::ImportLocations(doc, core::DefaultDirectory(), &error);
    if (!locations) return report.fail(kExitUsage, "", '\0', a.file + ": " + error);

    // For a dry run the object is built but begin() is not called: no lock, no directory made, and
    // the steps are worked out against the block as it was loaded.
    Change change(report, config);
    if (!a.dryRun)
        if (const int code = change.begin()) return code;
    core::ConfigBlock& block = *config.block;
    // The import is tried on a copy, so one that fails halfway, or a dry run, leaves the
    // configuration in memory untouched.
    auto next = std::make_unique<core::ConfigBlock>(block);
    const auto steps = ops::ApplyImport(*next, *locations, &error);
    if (!steps) return report.fail(kExitUsage, "", '\0', a.file + ": " + error);
    // A missing folder is only a warning here, whereas ApplyFields refuses it for --folder. It
    // goes to stderr, apart from the results, and also appears in a dry run.
    for (const core::LocationRecord& r : locations->records) {
        std::error_code ec;
        const std::string folder(core::FieldText(r.directory));
        if (!fs::is_directory(folder, ec))
            std::cerr << "tarvex: " << core::EscapeControls(core::Utf8FromRecordText(core::FieldText(r.name)))
                      << ": folder " << core::EscapeControls(folder) << " does not exist (yet)\n";
    }
    if (!a.dryRun) {
        // commit() writes the configuration's own block, so the copy must be moved into it first.
        block = *next;
        if (const int code = change.commit()) return code;
    }
    // The steps are printed after the write, so "added" or "replaced" is not claimed for a file
    // that could not be written.
    for (const ops::ImportStep& s : *steps) {
        const char* word = s.change == ops::ImportChange::Added      ? (a.dryRun ? "would add" : "added")
                           : s.change == ops::ImportChange::Replaced ? (a.dryRun ? "would replace" : "replaced")
                                                                     : "unchanged";
        const std::string name = core::Utf8FromRecordText(s.name);
        report.result(std::string(word) + " " + core::EscapeName(name),
                      json{{"type", "location"}, {"change", word}, {"location", name}, {"config", config.writePath}});
    }
    return kExitOk;
}

// Called once for add and once for edit, each with its own FieldOptions. The ranges named in the
// help texts are not enforced by the parser: ApplyFields refuses bad values, so the messages are
// those of the dialogs.
void AddFieldOptions(CLI::App* cmd, FieldOptions& f) {
    f.oTcp = cmd->add_option("--tcp", f.tcp, "TCP/IP location: the terminal server's HOST:PORT");
    f.oSerial = cmd->add_option("--serial", f.serial, "Direct location on serial port COMn (1 to 128)");
    f.oModem = cmd->add_option("--modem", f.modem, "Modem location on serial port COMn; give --number too");
    // An exclusion works in both directions in CLI11, so these three cover all the pairs among the
    // options that choose the location's type.
    f.oTcp->excludes(f.oSerial)->excludes(f.oModem);
    f.oSerial->excludes(f.oModem);
    f.oNumber = cmd->add_option("--number", f.number, "Telephone number the modem calls (Call)");
    f.oInit = cmd->add_option("--init", f.init, "Modem initialisation command (default ATE1V1X4Q0&C1&D2 S7=255 S0=0)");
    f.oDial = cmd->add_option("--dial", f.dial, "Dial command before the number (default ATDT)");
    f.oHangup = cmd->add_option("--hangup", f.hangup, "Modem hang-up command (default ~~~+++~~~ATH0)");
    f.oRate = cmd->add_option("--rate", f.rate, "Line rate in bit/s, 300 to 57600 (default 9600)");
    f.oStopBits = cmd->add_option("--stop-bits", f.stopBits, "1 or 2 (default 1)");
    f.oParity = cmd->add_option("--parity", f.parity, "none, odd or even (default none)");
    f.oAutoRate = cmd->add_flag("--auto-rate", f.autoRate, "Direct lines: find the terminals' rate on connect");
    f.oNoAutoRate = cmd->add_flag("--no-auto-rate", f.noAutoRate, "Auto rate off");
    f.oAutoRate->excludes(f.oNoAutoRate);
    f.oAddresses = cmd->add_option("--addresses", f.addresses, "Terminal addresses in use: A,B,... or all (default A)");
    f.oFolder = cmd->add_option("--folder", f.folder, "Local folder of the location (default: your home folder)");
    f.oTimeout = cmd->add_option("--timeout", f.timeout, "TCP/IP answer time-out, 1 to 5 seconds (default 1)");
}

}  // namespace

void AddLocationCommand(CLI::App& app, Commands& commands) {
    // The options keep references into this object and the run function reads it after parsing,
    // long after this function has returned. The copy of the pointer captured below keeps it alive
    // until then.
    auto a = std::make_shared<LocationArgs>();
    CLI::App* location = app.add_subcommand("location", "Add, change, remove, show, export or import a location");
    // Exactly one subcommand must be given; the run function relies on this when it takes Import
    // as the case left over.
    location->require_subcommand(1, 1);
    location->fallthrough();

    a->add = location->add_subcommand("add", "Add a location (the Connect dialog's New...)");
    a->add->add_option("name", a->name, "Location name (at most 47 characters)")->required();
    AddFieldOptions(a->add, a->addFields);

    a->edit = location->add_subcommand("edit", "Change a location (the Connect dialog's Edit...)");
    a->edit->add_option("name", a->name, "Location name")->required();
    a->oRename = a->edit->add_option("--rename", a->rename, "Give the location a new name");
    AddFieldOptions(a->edit, a->editFields);

    a->remove = location->add_subcommand("remove", "Remove a location (the Connect dialog's Delete)");
    a->remove->add_option("name", a->name, "Location name")->required();
    a->show = location->add_subcommand("show", "Every field of a location");
    a->show->add_option("name", a->name, "Location name")->required();
    a->exportApp = location->add_subcommand("export", "Every location as JSON on stdout (docs/configuration.md)");
    a->importApp = location->add_subcommand("import", "Add or replace the locations of an export file");
    a->importApp->add_option("file", a->file, "The JSON file, or - for stdin")->required();
    a->importApp->add_flag("--dry-run", a->dryRun, "Only show what would change");
    // An option a subcommand does not know is passed up to its parent. As location falls through
    // too, the program's general options may also stand after "location add".
    for (CLI::App* sub : {a->add, a->edit, a->remove, a->show, a->exportApp, a->importApp}) sub->fallthrough();

    Command c;
    c.app = location;
    // This holds for the command as a whole, so that add and import can start from a configuration
    // file that does not exist yet.
    c.mayCreateConfiguration = true;
    c.run = [a](Report& r, Configuration& config) {
        if (a->add->parsed()) return Add(r, config, *a);
        if (a->edit->parsed()) return Edit(r, config, *a);
        if (a->remove->parsed()) return Remove(r, config, *a);
        if (a->show->parsed()) return Show(r, config, *a);
        if (a->exportApp->parsed()) return Export(r, config);
        return Import(r, config, *a);
    };
    commands.push_back(std::move(c));
}

}  // namespace cli
