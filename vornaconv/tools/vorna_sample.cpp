// vorna-sample: writes a valid sample Vorna data file (format block + N demo records), for demos
// and for the terminal-line simulator's portable terminal.
#include "vorna_sample.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || std::string(argv[1]) == "--help") {
        std::fputs("usage: vorna-sample OUT.TAB [RECORDS]\n"
                   "  Writes a Vorna data file with a four-field stock-taking form, a 14-byte\n"
                   "  time stamp per record and RECORDS records (default 30).\n",
                   argc < 2 || argc > 3 ? stderr : stdout);
        return argc < 2 || argc > 3 ? 1 : 0;
    }
    std::size_t records = 30;
    if (argc == 3) {
        char* end = nullptr;
        const unsigned long long n = std::strtoull(argv[2], &end, 10);
        if (!end || *end != 0 || argv[2][0] == '-' || argv[2][0] == 0 || n > 10000000ull) {
            std::fprintf(stderr, "vorna-sample: RECORDS must be a number from 0 to 10000000\n");
            return 1;
        }
        records = static_cast<std::size_t>(n);
    }
    const auto format = vorna_sample::demoFormat();
    if (!vorna_sample::writeFile(argv[1], vorna_sample::sampleFile(format, records))) {
        std::perror(argv[1]);
        return 2;
    }
    std::printf("%zu records of %zu bytes written to %s\n", records,
                vorna_sample::recordLength(format), argv[1]);
    return 0;
}
