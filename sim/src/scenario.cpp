// Scenario files: one statement per line, words separated by blanks, texts in double quotes
// with C-like escapes. The format is described in docs/simulator.md.
#include "tarvex/sim/sim.h"

#include "codec.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tarvex::sim {

namespace {

struct Token {
    std::string text;
    bool quoted = false;
};

bool tokenize(std::string_view line, std::vector<Token>& out, std::string& err) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') break;
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char ch = line[i++];
                if (ch == '"') {
                    closed = true;
                    break;
                }
                if (ch == '\\') {
                    if (i >= line.size()) break;
                    const char e = line[i++];
                    switch (e) {
                    case 'r': ch = '\r'; break;
                    case 'n': ch = '\n'; break;
                    case 't': ch = '\t'; break;
                    case '0': ch = '\0'; break;
                    case '\\': ch = '\\'; break;
                    case '"': ch = '"'; break;
                    case 'x': {
                        if (i + 2 > line.size() || !isxdigit(uint8_t(line[i])) || !isxdigit(uint8_t(line[i + 1]))) {
                            err = "bad \\x escape";
                            return false;
                        }
                        ch = char(std::strtol(std::string(line.substr(i, 2)).c_str(), nullptr, 16));
                        i += 2;
                        break;
                    }
                    default:
                        err = std::string("unknown escape \\") + e;
                        return false;
                    }
                }
                t.text += ch;
            }
            if (!closed) {
                err = "text without its closing quote";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') t.text += line[i++];
        }
        out.push_back(std::move(t));
    }
    return true;
}

bool number(const std::string& s, long long lo, long long hi, long long& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    v = std::strtoll(s.c_str(), &end, 10);
    return *end == 0 && errno == 0 && v >= lo && v <= hi;
}

// "5%" or "0.05"
bool share(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    if (*end == '%' && end[1] == 0) v /= 100;
    else if (*end != 0) return false;
    return v >= 0 && v <= 1;
}

// Counts "%d"-style placeholders; a record format may hold one, with flags and width.
bool recordFormatOk(const std::string& f) {
    int n = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') continue;
        if (i + 1 < f.size() && f[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < f.size() && (f[j] == '0' || f[j] == '-' || isdigit(uint8_t(f[j])))) ++j;
        if (j >= f.size() || f[j] != 'd' || j - i > 4) return false;
        ++n;
        i = j;
    }
    return n <= 1;
}

Bytes pattern(size_t n, uint32_t seed) {
    Bytes b(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = uint8_t(x >> 16);
    }
    return b;
}

bool readWholeFile(const std::string& path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

Bytes makeApplicationImage(uint16_t size, uint16_t secondSize, const std::string& name) {
    const size_t nameAt = 64;
    const size_t need = nameAt + 1 + name.size();
    if (size < need) size = uint16_t(need);
    Bytes b = pattern(size, size);
    b[51] = uint8_t(size >> 8);
    b[52] = uint8_t(size);
    b[53] = uint8_t(secondSize >> 8);
    b[54] = uint8_t(secondSize);
    b[55] = 1;
    b[56] = 0;
    b[57] = 0;
    b[58] = uint8_t(nameAt >> 8);
    b[59] = uint8_t(nameAt);
    b[nameAt] = uint8_t(name.size());
    std::memcpy(b.data() + nameAt + 1, name.data(), name.size());
    return b;
}

Bytes makeVornaFile(int records) {
    Bytes b(1056, 0);
    b[0] = 0;
    b[1] = 32;
    b[5] = 1;
    b[6] = ',';
    b[13] = 2;
    b[14] = '\r';
    b[15] = '\n';
    b[24] = 14;  // trailing field: the time stamp of the record
    b[25] = 1;
    struct Field {
        const char* shortText;
        const char* longText;
        uint8_t lower, size;
    };
    const Field fields[] = {{"Item", "Item number", 1, 8}, {"Qty", "Quantity counted", 1, 4}, {"Place", "Shelf or place", 1, 10}};
    b[26] = 3;
    for (int i = 0; i < 3; ++i) {
        uint8_t* d = b.data() + 32 + 64 * i;
        std::strcpy(reinterpret_cast<char*>(d), fields[i].shortText);
        std::strcpy(reinterpret_cast<char*>(d + 21), fields[i].longText);
        d[62] = fields[i].lower;
        d[63] = fields[i].size;
    }
    for (int r = 0; r < records; ++r) {
        char value[3][16];
        std::snprintf(value[0], sizeof value[0], "%06d", 100100 + r * 7);
        std::snprintf(value[1], sizeof value[1], "%d", 1 + (r * 13) % 250);
        std::snprintf(value[2], sizeof value[2], "R%02d-S%d", 1 + r % 40, 1 + r % 6);
        for (int i = 0; i < 3; ++i) {
            const size_t len = std::strlen(value[i]);
            b.push_back(uint8_t(len));
            for (size_t k = 0; k < fields[i].size; ++k) b.push_back(k < len ? uint8_t(value[i][k]) : uint8_t(' '));
        }
        char stamp[16];
        std::snprintf(stamp, sizeof stamp, "202401%02d%02d%02d00", 2 + r % 27, 8 + r % 10, r % 60);
        b.insert(b.end(), stamp, stamp + 14);
    }
    return b;
}

bool Scenario::load(const std::string& path, Line& line, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot be read";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string base = ".";
    if (const size_t slash = path.find_last_of('/'); slash != std::string::npos) base = path.substr(0, slash);
    std::string err;
    if (!parse(ss.str(), base, line, &err)) {
        if (error) *error = path + ":" + err;
        return false;
    }
    return true;
}

bool Scenario::parse(std::string_view text, const std::string& baseDir, Line& line, std::string* error) {
    Faults faults = line.faults();
    Terminal* t = nullptr;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        if (error) *error = std::to_string(lineNo) + ": " + what;
        return false;
    };
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        std::vector<Token> w;
        std::string err;
        if (!tokenize(raw, w, err)) return fail(err);
        if (w.empty()) continue;
        const std::string& key = w[0].text;
        const size_t n = w.size();
        long long v = 0;
        double d = 0;

        // ---- the line
        if (key == "terminal") {
            if (n < 3 || n > 4) return fail("terminal <address> <model> [\"version\"]");
            if (w[1].text.size() != 1 || !link::isAddress(uint8_t(w[1].text[0])))
                return fail("no address: " + w[1].text);
            const auto model = modelFromName(w[2].text);
            if (!model) return fail("no model: " + w[2].text + " (KV410, KV450, KV480, HN700, HN800)");
            t = &line.add(w[1].text[0], *model, n == 4 ? w[3].text : std::string());
            continue;
        }
        if (key == "busy" || key == "no-answer") {
            if (t) return fail(key + " belongs before the first terminal");
            std::string digits;
            for (char c : n == 2 ? w[1].text : std::string())
                if ((c >= '0' && c <= '9') || c == '*' || c == '#') digits += c;
            if (digits.empty()) return fail(key + " <phone number>");
            (key == "busy" ? faults.busyNumbers : faults.unansweredNumbers).push_back(digits);
            continue;
        }
        if (key == "seed" || key == "drop" || key == "corrupt" || key == "delay" || key == "garbage" ||
            key == "cut-after") {
            if (t) return fail(key + " belongs before the first terminal");
            if (key == "seed") {
                if (n != 2 || !number(w[1].text, 0, 0xFFFFFFFFll, v)) return fail("seed <number>");
                faults.seed = uint32_t(v);
            } else if (key == "cut-after") {
                if (n != 2 || !number(w[1].text, 0, 1ll << 40, v)) return fail("cut-after <frames>");
                faults.cutAfter = uint64_t(v);
            } else if (key == "delay") {
                if (n < 2 || n > 3 || !share(w[1].text, d)) return fail("delay <share> [ms]");
                faults.delay = d;
                if (n == 3) {
                    if (!number(w[2].text, 0, 60000, v)) return fail("delay <share> [ms]");
                    faults.delayMs = int(v);
                }
            } else {
                if (n != 2 || !share(w[1].text, d)) return fail(key + " <share>, e.g. 5%");
                (key == "drop" ? faults.drop : key == "corrupt" ? faults.corrupt : faults.garbage) = d;
            }
            continue;
        }

        // ---- a terminal
        if (!t) return fail(key + " before any terminal");
        if (key == "version") {
            if (n != 2) return fail("version \"text\"");
            t->version = w[1].text;
        } else if (key == "capacity") {
            if (n != 2 || !number(w[1].text, 0, 4194304, v)) return fail("capacity <KB>");
            t->capacityKb = uint32_t(v);
        } else if (key == "file") {
            if (n < 3) return fail("file <NAME> \"text\" | size <bytes> | from <path>");
            const std::string& name = w[1].text;
            if (name.empty() || name.size() > 64 || name.find_first_of("/\\:") != std::string::npos)
                return fail("no file name: " + name);
            if (n == 3 && w[2].quoted) {
                t->putFile(name, std::string_view(w[2].text));
            } else if (n == 4 && w[2].text == "size") {
                if (!number(w[3].text, 0, 64ll << 20, v)) return fail("file <NAME> size <bytes>");
                t->putFile(name, pattern(size_t(v), uint32_t(name.size() * 31 + size_t(v))));
            } else if (n == 4 && w[2].text == "from") {
                Bytes data;
                const std::string path = w[3].text.size() && w[3].text[0] == '/' ? w[3].text : baseDir + "/" + w[3].text;
                if (!readWholeFile(path, data)) return fail("cannot read " + path);
                t->putFile(name, std::move(data));
            } else {
                return fail("file <NAME> \"text\" | size <bytes> | from <path>");
            }
        } else if (key == "in-use") {
            if (n != 2) return fail("in-use <NAME>");
            DriveFile* f = t->file(w[1].text);
            if (!f) return fail("in-use: no file " + w[1].text);
            f->inUse = true;
        } else if (key == "record") {
            if (n != 2 || !w[1].quoted) return fail("record \"text\"");
            if (w[1].text.size() > link::kMaxRecord) return fail("a record holds at most 252 bytes");
            t->queueRecord(std::string_view(w[1].text));
        } else if (key == "records") {
            if (n != 3 || !number(w[1].text, 0, 1000000, v) || !w[2].quoted || !recordFormatOk(w[2].text))
                return fail("records <count> \"format with one %d\"");
            for (long long i = 1; i <= v; ++i) {
                char buf[512];
                const int len = std::snprintf(buf, sizeof buf, w[2].text.c_str(), int(i));
                if (len < 0 || size_t(len) > link::kMaxRecord) return fail("a record holds at most 252 bytes");
                t->queueRecord(std::string_view(buf, size_t(len)));
            }
        } else if (key == "baud") {
            static const long long rates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600};
            long long stop = 1;
            const bool rateOk = n >= 2 && n <= 3 && number(w[1].text, 300, 57600, v) &&
                                std::find(std::begin(rates), std::end(rates), v) != std::end(rates);
            if (!rateOk || (n == 3 && !number(w[2].text, 1, 2, stop))) return fail("baud <300..57600> [stop bits 1|2]");
            t->baud = int(v);
            t->stopBits = int(stop);
        } else if (key == "silent") {
            if (n != 1) return fail("silent");
            t->silent = true;
        } else if (key == "clock") {
            if (n != 2 || !t->setClock(w[1].text)) return fail("clock <YYYYMMDDhhmmss>");
        } else if (key == "take-ms") {
            if (n != 2 || !number(w[1].text, 0, 600000, v)) return fail("take-ms <ms>");
            t->applicationTakeMs = int(v);
        } else if (key == "block") {
            if (n != 2 || !number(w[1].text, 1, long(link::kMaxBlockData), v)) return fail("block <1..251>");
            t->readBlockSize = size_t(v);
        } else if (key == "batch") {
            if (n != 2 || !number(w[1].text, 0, 255, v)) return fail("batch <records per poll answer, 0: as many as fit>");
            t->pollBatch = size_t(v);
        } else if (key == "run") {
            if (n != 2) return fail("run <NAME>");
            t->runnable.push_back(w[1].text);
        } else if (key == "application") {
            if (n < 3 || n > 4 || !number(w[1].text, 65, 65535, v)) return fail("application <size> <second size> [\"name\"]");
            long long k = 0;
            if (!number(w[2].text, 0, v, k)) return fail("application: the second size is at most the size");
            t->putFile("MAIN.EXE", makeApplicationImage(uint16_t(v), uint16_t(k), n == 4 ? w[3].text : "APP"));
        } else if (key == "vorna") {
            if (n != 2 || !number(w[1].text, 0, 100000, v)) return fail("vorna <records>");
            t->putFile("VORNA.TAB", makeVornaFile(int(v)));
        } else {
            return fail("unknown word: " + key);
        }
    }
    line.setFaults(faults);
    return true;
}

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
