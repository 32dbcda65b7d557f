// One function per scenario statement. Statements of the line (its faults, the modem's numbers)
// come before the first terminal; every other belongs to the terminal above it.
#include "scenario_parts.h"

#include "codec.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iterator>

namespace tarvex::sim::scenario {

namespace {

// Counts "%d"-style placeholders; a record format may hold one, with flags and width.
bool recordFormatOk(const std::string& f) {
    // The format goes to snprintf with a single int, so any conversion but one plain %d would read
    // arguments that are not there. "%%" prints a percent sign and takes no argument, so it is not
    // counted.
    int n = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') continue;
        if (i + 1 < f.size() && f[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < f.size() && (f[j] == '0' || f[j] == '-' || isdigit(uint8_t(f[j])))) ++j;
        // At most three characters may stand between % and d: "%04d" has two and passes, "%0004d"
        // has four and is refused. This also keeps the width below 1000.
        if (j >= f.size() || f[j] != 'd' || j - i > 4) return false;
        ++n;
        i = j;
    }
    // No placeholder at all is fine too: every record then has the same text.
    return n <= 1;
}

// The largest file a "file" statement makes, by size or from disk.
constexpr long long kFileLimit = 64ll << 20;

// ---- the line

bool terminal(Reader& r, const Words& w) {
    const size_t n = w.size();
    if (n < 3 || n > 4) return r.fail("terminal <address> <model> [\"version\"]");
    // The address is exactly one character, so "AB" is refused before the link's own test is
    // asked.
    if (w[1].text.size() != 1 || !link::isAddress(uint8_t(w[1].text[0]))) return r.fail("no address: " + w[1].text);
    const auto model = modelFromName(w[2].text);
    if (!model) {
        std::string known;
        for (const core::ModelTraits& m : core::Models()) known += (known.empty() ? "" : ", ") + std::string(m.word);
        return r.fail("no model: " + w[2].text + " (" + known + ")");
    }
    // From here on statements belong to this terminal, and a set pointer is also what makes
    // statement() refuse the words of the line.
    r.terminal = &r.line.add(w[1].text[0], *model, n == 4 ? w[3].text : std::string());
    return true;
}

// busy, no-answer: a number the modem front answers BUSY for, or lets ring.
bool phoneNumber(Reader& r, const Words& w) {
    // Blanks, dashes and brackets are dropped: "030-12" is kept as 03012. A wrong count of words
    // leaves digits empty too, so one test covers both mistakes. A # inside a word is kept, while
    // one at a word's start begins a comment.
    const std::string& key = w[0].text;
    std::string digits;
    for (char c : w.size() == 2 ? w[1].text : std::string())
        if ((c >= '0' && c <= '9') || c == '*' || c == '#') digits += c;
    if (digits.empty()) return r.fail(key + " <phone number>");
    (key == "busy" ? r.faults.busyNumbers : r.faults.unansweredNumbers).push_back(digits);
    return true;
}

bool seed(Reader& r, const Words& w) {
    long long v = 0;
    // The range is that of 32 unsigned bits, so the cast below loses nothing.
    if (w.size() != 2 || !number(w[1].text, 0, 0xFFFFFFFFll, v)) return r.fail("seed <number>");
    r.faults.seed = uint32_t(v);
    return true;
}

bool cutAfter(Reader& r, const Words& w) {
    long long v = 0;
    if (w.size() != 2 || !number(w[1].text, 0, 1ll << 40, v)) return r.fail("cut-after <frames>");
    r.faults.cutAfter = uint64_t(v);
    return true;
}

bool delay(Reader& r, const Words& w) {
    const size_t n = w.size();
    double d = 0;
    if (n < 2 || n > 3 || !share(w[1].text, d)) return r.fail("delay <share> [ms]");
    // The share is stored before the milliseconds are checked. A bad second number does no harm to
    // the line, as parse drops the collected faults on failure. Without that number delayMs keeps
    // its earlier value.
    r.faults.delay = d;
    if (n == 3) {
        long long v = 0;
        if (!number(w[2].text, 0, 60000, v)) return r.fail("delay <share> [ms]");
        r.faults.delayMs = int(v);
    }
    return true;
}

// drop, corrupt, garbage: a share of the frames.
bool faultShare(Reader& r, const Words& w) {
    // One function serves three words, so it looks at its own keyword again to choose the field;
    // whatever is neither drop nor corrupt lands in garbage. A fourth word in the table needs its
    // own case here.
    const std::string& key = w[0].text;
    double d = 0;
    if (w.size() != 2 || !share(w[1].text, d)) return r.fail(key + " <share>, e.g. 5%");
    (key == "drop" ? r.faults.drop : key == "corrupt" ? r.faults.corrupt : r.faults.garbage) = d;
    return true;
}

// ---- a terminal

bool version(Reader& r, const Words& w) {
    if (w.size() != 2) return r.fail("version \"text\"");
    r.terminal->version = w[1].text;
    return true;
}

bool capacity(Reader& r, const Words& w) {
    long long v = 0;
    // The upper bound, 4194304 KB, is 4 GiB.
    if (w.size() != 2 || !number(w[1].text, 0, 4194304, v)) return r.fail("capacity <KB>");
    r.terminal->capacityKb = uint32_t(v);
    return true;
}

bool file(Reader& r, const Words& w) {
    const size_t n = w.size();
    const char* usage = "file <NAME> \"text\" | size <bytes> | from <path>";
    if (n < 3) return r.fail(usage);
    const std::string& name = w[1].text;
    // The name is an entry on the simulated drive, not a path, so separators and colons are
    // refused.
    if (name.empty() || name.size() > 64 || name.find_first_of("/\\:") != std::string::npos)
        return r.fail("no file name: " + name);
    // Only the quotes tell a text from a bare word: file A.TXT "size" makes a file holding the
    // word size, while the same without quotes gets the usage message.
    if (n == 3 && w[2].quoted) {
        r.terminal->putFile(name, std::string_view(w[2].text));
    } else if (n == 4 && w[2].text == "size") {
        long long v = 0;
        if (!number(w[3].text, 0, kFileLimit, v)) return r.fail("file <NAME> size <bytes>");
        // The seed comes from the name's length and the size, so a scenario yields the same bytes
        // each time: CLOCK.EXE with 9000 bytes uses 9 * 31 + 9000 = 9279. Names of equal length
        // with equal sizes get equal contents.
        r.terminal->putFile(name, pattern(size_t(v), uint32_t(name.size() * 31 + size_t(v))));
    } else if (n == 4 && w[2].text == "from") {
        Bytes data;
        // A path with a root of its own (C:\X, \X or /X on Windows) is taken as written.
        const std::filesystem::path given(w[3].text);
        const std::string path = given.has_root_directory() || given.is_absolute() ? w[3].text : r.baseDir + "/" + w[3].text;
        std::string why;
        if (!readRegularFile(path, size_t(kFileLimit), data, why))
            return r.fail("file " + name + " from " + path + ": " + why);
        r.terminal->putFile(name, std::move(data));
    } else {
        return r.fail(usage);
    }
    return true;
}

bool inUse(Reader& r, const Words& w) {
    if (w.size() != 2) return r.fail("in-use <NAME>");
    // The file must already be on the drive, so in-use has to follow the file statement that makes
    // it.
    DriveFile* f = r.terminal->file(w[1].text);
    if (!f) return r.fail("in-use: no file " + w[1].text);
    f->inUse = true;
    return true;
}

bool record(Reader& r, const Words& w) {
    if (w.size() != 2 || !w[1].quoted) return r.fail("record \"text\"");
    // The limit applies to the text with its escapes resolved: \r\n counts as two bytes, not four.
    if (w[1].text.size() > link::kMaxRecord) return r.fail("a record holds at most 252 bytes");
    r.terminal->queueRecord(std::string_view(w[1].text));
    return true;
}

bool records(Reader& r, const Words& w) {
    long long v = 0;
    if (w.size() != 3 || !number(w[1].text, 0, 1000000, v) || !w[2].quoted || !recordFormatOk(w[2].text))
        return r.fail("records <count> \"format with one %d\"");
    // The placeholder gets the record's number from 1 up, so "A%04d" starts with A0001. A count of
    // 0 queues nothing, and records queued before one that is too long stay queued.
    for (long long i = 1; i <= v; ++i) {
        char buf[512];
        const int len = std::snprintf(buf, sizeof buf, w[2].text.c_str(), int(i));
        // snprintf returns the length the whole text would have had, even when buf was too small.
        // Testing it first means the view below never reaches past what was written.
        if (len < 0 || size_t(len) > link::kMaxRecord) return r.fail("a record holds at most 252 bytes");
        r.terminal->queueRecord(std::string_view(buf, size_t(len)));
    }
    return true;
}

bool baud(Reader& r, const Words& w) {
    static const long long rates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600};
    const size_t n = w.size();
    long long v = 0, stop = 1;
    // The order matters: number() must have filled v before the list is searched. The range alone
    // is not enough, as 1000 lies within it but is no listed rate.
    const bool rateOk = n >= 2 && n <= 3 && number(w[1].text, 300, 57600, v) &&
                        std::find(std::begin(rates), std::end(rates), v) != std::end(rates);
    if (!rateOk || (n == 3 && !number(w[2].text, 1, 2, stop))) return r.fail("baud <300..57600> [stop bits 1|2]");
    r.terminal->baud = int(v);
    // Without a third word stop is still 1, so a later "baud 9600" also sets two stop bits back to
    // one.
    r.terminal->stopBits = int(stop);
    return true;
}

bool silent(Reader& r, const Words& w) {
    if (w.size() != 1) return r.fail("silent");
    r.terminal->silent = true;
    return true;
}

bool clock(Reader& r, const Words& w) {
    // The text is checked by setClock itself; its refusal becomes the usage message.
    if (w.size() != 2 || !r.terminal->setClock(w[1].text)) return r.fail("clock <YYYYMMDDhhmmss>");
    return true;
}

bool takeMs(Reader& r, const Words& w) {
    long long v = 0;
    if (w.size() != 2 || !number(w[1].text, 0, 600000, v)) return r.fail("take-ms <ms>");
    r.terminal->applicationTakeMs = int(v);
    return true;
}

bool block(Reader& r, const Words& w) {
    long long v = 0;
    // The upper bound comes from the link's constant while the message spells it out, so the two
    // must be changed together.
    if (w.size() != 2 || !number(w[1].text, 1, long(link::kMaxBlockData), v)) return r.fail("block <1..251>");
    r.terminal->readBlockSize = size_t(v);
    return true;
}

bool batch(Reader& r, const Words& w) {
    long long v = 0;
    if (w.size() != 2 || !number(w[1].text, 0, 255, v)) return r.fail("batch <records per poll answer, 0: as many as fit>");
    r.terminal->pollBatch = size_t(v);
    return true;
}

bool run(Reader& r, const Words& w) {
    if (w.size() != 2) return r.fail("run <NAME>");
    // The name is not looked up on the drive, so run may come before the file or name one that is
    // not there. Each statement adds one more name.
    r.terminal->runnable.push_back(w[1].text);
    return true;
}

bool application(Reader& r, const Words& w) {
    const size_t n = w.size();
    long long v = 0, k = 0;
    // An image needs at least 65 bytes, as its name starts with a length byte at offset 64. Both
    // sizes end up in 16 bits, hence the upper bound.
    if (n < 3 || n > 4 || !number(w[1].text, 65, 65535, v)) return r.fail("application <size> <second size> [\"name\"]");
    // The second size is held against the size as written, before makeApplicationImage may raise
    // that for a long name.
    if (!number(w[2].text, 0, v, k)) return r.fail("application: the second size is at most the size");
    r.terminal->putFile("MAIN.EXE", makeApplicationImage(uint16_t(v), uint16_t(k), n == 4 ? w[3].text : "APP"));
    return true;
}

bool vorna(Reader& r, const Words& w) {
    long long v = 0;
    // At the upper bound the file has 1056 + 100000 * 39 = 3901056 bytes, and the highest item
    // number, 800093, still has six digits.
    if (w.size() != 2 || !number(w[1].text, 0, 100000, v)) return r.fail("vorna <records>");
    r.terminal->putFile("VORNA.TAB", makeVornaFile(int(v)));
    return true;
}

// Where a statement may stand. The functions rely on statement() having checked this.
enum class Place { Anywhere, BeforeTerminals, InTerminal };

// read gets all words of the statement, the keyword included, and checks their count itself.
struct Kind {
    std::string_view word;
    Place place;
    bool (*read)(Reader&, const Words&);
};

// A new statement needs its function and a row here. The InTerminal ones use r.terminal without a
// test, so a wrong place in the table would let them follow a null pointer.
constexpr Kind kStatements[] = {
    {"terminal", Place::Anywhere, &terminal},
    {"busy", Place::BeforeTerminals, &phoneNumber},
    {"no-answer", Place::BeforeTerminals, &phoneNumber},
    {"seed", Place::BeforeTerminals, &seed},
    {"drop", Place::BeforeTerminals, &faultShare},
    {"corrupt", Place::BeforeTerminals, &faultShare},
    {"delay", Place::BeforeTerminals, &delay},
    {"garbage", Place::BeforeTerminals, &faultShare},
    {"cut-after", Place::BeforeTerminals, &cutAfter},
    {"version", Place::InTerminal, &version},
    {"capacity", Place::InTerminal, &capacity},
    {"file", Place::InTerminal, &file},
    {"in-use", Place::InTerminal, &inUse},
    {"record", Place::InTerminal, &record},
    {"records", Place::InTerminal, &records},
    {"baud", Place::InTerminal, &baud},
    {"silent", Place::InTerminal, &silent},
    {"clock", Place::InTerminal, &clock},
    {"take-ms", Place::InTerminal, &takeMs},
    {"block", Place::InTerminal, &block},
    {"batch", Place::InTerminal, &batch},
    {"run", Place::InTerminal, &run},
    {"application", Place::InTerminal, &application},
    {"vorna", Place::InTerminal, &vorna},
};

}  // namespace

// w must hold at least one word; parse skips lines without any. Only this function compares a
// statement's place with r.terminal, before the statement's own function runs.
bool statement(Reader& r, const Words& w) {
    const std::string& key = w[0].text;
    const auto kind = std::find_if(std::begin(kStatements), std::end(kStatements),
                                   [&](const Kind& k) { return k.word == key; });
    const bool known = kind != std::end(kStatements);
    // known comes first because kind may be the end of the table, which must not be read.
    if (known && kind->place != Place::InTerminal) {
        if (kind->place == Place::BeforeTerminals && r.terminal) return r.fail(key + " belongs before the first terminal");
        return kind->read(r, w);
    }
    // This test stands before the one for unknown words, so a misspelt word above the first
    // terminal is reported as "before any terminal", and only below one as unknown.
    if (!r.terminal) return r.fail(key + " before any terminal");
    if (!known) return r.fail("unknown word: " + key);
    return kind->read(r, w);
}

}  // namespace tarvex::sim::scenario
