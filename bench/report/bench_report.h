// The summary rows every benchmark ends with, one per figure that has a goal:
//   | figure | goal | measured | met
// scripts/bench gathers the rows of all benchmarks into one table; a person reading one
// benchmark's output sees the same rows under its own figures.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

// What every benchmark does first: "--help" (or "-h") prints its usage and ends it; then the
// user's own configuration, port map and state are set aside for a private folder, so that a
// figure never depends on what the machine's user has set up (a COM number of the user's map
// would otherwise win over the benchmark's own).
inline void start(int argc, char** argv, const char* usage) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("%s", usage);
            std::exit(0);
        }
    char folder[] = "/tmp/tarvex-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return;
    ::setenv("XDG_CONFIG_HOME", (std::string(folder) + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (std::string(folder) + "/state").c_str(), 1);
}

inline void row(const std::string& figure, const std::string& goal, const std::string& measured, bool met) {
    std::printf("| %s | %s | %s | %s\n", figure.c_str(), goal.c_str(), measured.c_str(), met ? "met" : "NOT met");
    std::fflush(stdout);
}

// A row without a goal to meet: a figure shown for the operator.
inline void figure(const std::string& name, const std::string& measured) {
    std::printf("| %s | - | %s | -\n", name.c_str(), measured.c_str());
    std::fflush(stdout);
}

inline std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string format(const char* fmt, ...) {
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

// The middle value; of an even count, the upper of the two middle ones.
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace bench
