// vorna_fuzz_seeds DIR: writes a few valid data files as the fuzzer's starting corpus.
#include "vorna_sample.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vorna_fuzz_seeds DIR\n");
        return 1;
    }
    const std::string dir = argv[1];
    int written = 0;
    // Counts the files that were really written; a failed write is not fatal here, so the other
    // seeds are still tried.
    auto put = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        written += vorna_sample::writeFile(dir + "/" + name, bytes) ? 1 : 0;
    };

    put("demo", vorna_sample::sampleFile(vorna_sample::demoFormat(), 3));

    vorna_sample::Format two;
    two.fields = {{"A", "first", 1, 10}, {"B", "second", 1, 5}};
    put("two", vorna_sample::sampleFile(two, 2));
    two.trailing = true;
    two.trailingWidth = 8;
    // The explicit length 2 keeps the NUL byte: built from the bare literal, the string would stop
    // at the NUL and this delimiter would come out empty.
    two.fieldDelimiter = std::string("\0\t", 2);
    two.recordDelimiter = std::string("\x1E\0", 2);
    auto file = vorna_sample::sampleFile(two, 2);
    file.push_back(7);  // a partial record
    put("two-trailing", file);

    vorna_sample::Format full;
    full.trailing = true;
    full.trailingWidth = 12;
    // Integer division spreads the last number from 1 to 40 over the sixteen fields: i = 1 gives 1
    // + 39 / 15 = 3, i = 15 gives 1 + 39 = 40.
    for (int i = 0; i < 16; ++i)
        full.fields.push_back({"F", "", 1, static_cast<std::uint8_t>(1 + i * 39 / 15)});
    put("sixteen", vorna_sample::sampleFile(full, 2));

    put("empty", vorna_sample::sampleFile(vorna_sample::demoFormat(), 0));
    std::printf("%d seed files written to %s\n", written, dir.c_str());
    return written == 5 ? 0 : 1;
}
