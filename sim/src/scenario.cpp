// Scenario files: one statement per line, words separated by blanks, texts in double quotes
// with C-like escapes. The format is described in docs/simulator.md.
#include "scenario_parts.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace tarvex::sim {

namespace {

// A scenario is a few lines per terminal; a file far beyond that is not one.
constexpr size_t kScenarioLimit = 16u << 20;

}  // namespace

namespace scenario {

// The kind of file is settled before anything is opened, since opening a pipe can block and a
// device may never end. On failure out may hold leftovers, so callers use it only after true.
bool readRegularFile(const std::string& path, size_t limit, Bytes& out, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    if (fs::is_directory(st)) {
        why = "a folder, not a file";
        return false;
    }
    if (!fs::is_regular_file(st)) {
        why = "not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot be read";
        return false;
    }
    // Read up to one byte past the limit: a file that grew since its size was asked is caught.
    out.resize(limit + 1);
    // A file within the limit is shorter than the read asks for, which sets the stream's eof and
    // fail bits. That is the normal case, so only bad() counts as an error and gcount() gives the
    // real size.
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (in.bad()) {
        why = "cannot be read";
        return false;
    }
    out.resize(static_cast<size_t>(in.gcount()));
    if (out.size() > limit) {
        why = "larger than " + std::to_string(limit) + " bytes";
        return false;
    }
    return true;
}

}  // namespace scenario

bool Scenario::load(const std::string& path, Line& line, std::string* error) {
    Bytes text;
    std::string why;
    if (!scenario::readRegularFile(path, kScenarioLimit, text, why)) {
        if (error) *error = path + ": " + why;
        return false;
    }
    std::string base = ".";
    // Relative file references start at the scenario's own folder: "demo/a.txt" gives "demo", a
    // bare name gives ".". For "/a.txt" the base is empty, and the "/" joined on later still makes
    // it the root.
    if (const size_t slash = path.find_last_of('/'); slash != std::string::npos) base = path.substr(0, slash);
    std::string err;
    if (!parse(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), base, line, &err)) {
        // The message from parse starts with the line number, so the whole reads like
        // "demo/a.txt:12: unknown word: foo".
        if (error) *error = path + ":" + err;
        return false;
    }
    return true;
}

// Terminals go into the line as their statements are read, while the faults collect in a copy and
// are set only after the last line. After an error the line therefore keeps its old faults, but
// also the terminals added so far.
bool Scenario::parse(std::string_view text, const std::string& baseDir, Line& line, std::string* error) {
    scenario::Reader reader{line, baseDir, line.faults(), nullptr, {}};
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        if (error) *error = std::to_string(lineNo) + ": " + what;
        return false;
    };
    size_t pos = 0;
    // With <= an empty text still counts as one line, and one ending in a line break gets a last
    // empty line, which has no words and is skipped. The last round sets pos to size + 1 and so
    // ends the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        scenario::Words w;
        std::string err;
        if (!scenario::tokenize(raw, w, err)) return fail(err);
        if (w.empty()) continue;
        if (!scenario::statement(reader, w)) return fail(reader.error);
    }
    line.setFaults(reader.faults);
    return true;
}

// The text is a raw string, so \r\n reaches the tokenizer as an escape within the quotes; real
// line breaks there would split the statement. It names no faults, so those of the line stay as
// they were.
void Scenario::demo(Line& line) {
    static const char* const kDemo = R"(# The demo line: one terminal of each model.
terminal A KV410 "KV410 V1.20"
  records 12 "A%04d,20240105,083000,IN\r\n"
terminal B KV450 "KV450 V2.10"
  capacity 512
  file EMPLOYEE.TXT "0001,ANNA MEYER\r\n0002,JON BERG\r\n0003,LI WANG\r\n"
  file SHIFTS.DAT size 2048
  file CLOCK.EXE size 9000
  file LOG.DAT size 700
  in-use LOG.DAT
  records 25 "B%04d,20240105,090000,OUT\r\n"
terminal C KV480 "KV480 V1.05"
  capacity 1024
  file BADGES.TXT "1001\r\n1002\r\n1003\r\n"
  file ACCESS.EXE size 12000
  records 8 "C%04d,20240105,101500,DOOR 2\r\n"
terminal D HN700 "HN700 V3.02"
  capacity 2048
  application 12000 3000 "STOCK"
  vorna 5
  file ITEMS.TXT "100100,BOLT M6\r\n100107,NUT M6\r\n100114,WASHER\r\n"
  records 5 "D%04d,STOCK,20240105\r\n"
terminal E HN800 "HN800 V1.00"
  capacity 4096
  file README.TXT "HN800 demo terminal\r\n"
)";
    std::string err;
    parse(kDemo, ".", line, &err);
}

}  // namespace tarvex::sim
