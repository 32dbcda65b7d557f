// vorna-sample: writes a valid sample Vorna data file (format block + N demo records), for demos
// and for the terminal-line simulator's portable terminal.
#include "vorna_sample.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
const char kUsage[] =
    "usage: vorna-sample OUT.TAB [RECORDS]\n"
    "  Writes a Vorna data file with a four-field stock-taking form, a 14-byte\n"
    "  time stamp per record and RECORDS records (default 30).\n";
}  // namespace

int main(int argc, char** argv)
{
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // An option we do not know is never taken for the file to write.
    if (argc < 2 || argc > 3 || (first.size() > 1 && first[0] == '-')) {
        if (argc >= 2 && first.size() > 1 && first[0] == '-')
            std::fprintf(stderr, "vorna-sample: unknown option %s\n", first.c_str());
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::size_t records = 30;
    if (argc == 3) {
        char* end = nullptr;
        const unsigned long long n = std::strtoull(argv[2], &end, 10);
        if (!end || *end != 0 || argv[2][0] == '-' || argv[2][0] == 0 || n > 10000000ull) {
            std::fprintf(stderr, "vorna-sample: RECORDS must be a number from 0 to 10000000\n");
            std::fputs(kUsage, stderr);
            return 2;
        }
        records = static_cast<std::size_t>(n);
    }
    const auto format = vorna_sample::demoFormat();
    if (!vorna_sample::writeFile(argv[1], vorna_sample::sampleFile(format, records))) {
        std::perror(argv[1]);
        return 1;
    }
    std::printf("%zu records of %zu bytes written to %s\n", records,
                vorna_sample::recordLength(format), argv[1]);
    return 0;
}
