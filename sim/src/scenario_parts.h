// The pieces of the scenario reader (docs/simulator.md): the words of one line, one function per
// statement, and the sample contents files are filled with.
#pragma once

#include "tarvex/sim/sim.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvex::sim::scenario {

struct Token {
    std::string text;
    bool quoted = false;
};
using Words = std::vector<Token>;

// Splits a line into words and quoted texts (escapes resolved); stops at "#". false with a
// message in err for an unknown escape or a text without its closing quote.
bool tokenize(std::string_view line, Words& out, std::string& err);
// The bytes of the file at path, at most limit of them. false with why set ("a folder, not a
// file", "not a regular file", "larger than N bytes", the system's reason) for anything else:
// a folder, a device that never ends (/dev/zero), a file too large.
bool readRegularFile(const std::string& path, size_t limit, Bytes& out, std::string& why);
// A whole decimal number within lo..hi.
bool number(const std::string& s, long long lo, long long hi, long long& v);
// "5%" or "0.05", within 0..1.
bool share(const std::string& s, double& v);
// n bytes of a fixed pattern drawn from seed.
Bytes pattern(size_t n, uint32_t seed);

// What the statements read so far have built.
struct Reader {
    Line& line;
    const std::string& baseDir;  // where relative file references start
    Faults faults;
    Terminal* terminal = nullptr;  // the terminal the statements now belong to
    std::string error;             // what was wrong with the statement that failed

    bool fail(std::string what) {
        error = std::move(what);
        return false;
    }
};

// One statement (its keyword first); false with r.error set when it is wrong or misplaced.
bool statement(Reader& r, const Words& w);

}  // namespace tarvex::sim::scenario
