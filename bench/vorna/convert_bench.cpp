// Converts a generated data file of about 100 MB and, in the same run, copies the same file with
// cp; prints converter time / copy time for two record layouts. Goal: at most 3.
#include "vorna_sample.h"
#include "vornaconv.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The file of the layout, grown to about `bytes` by repeating its records.
bool writeDataFile(const std::string& path, const vorna_sample::Format& f, std::size_t bytes)
{
    const std::size_t r = vorna_sample::recordLength(f);
    const std::size_t records = bytes / r;
    const std::size_t distinct = std::min<std::size_t>(records, 10007);
    std::vector<std::uint8_t> body = vorna_sample::sampleFile(f, distinct);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    bool ok = std::fwrite(body.data(), 1, body.size(), out) == body.size();
    const std::uint8_t* recs = body.data() + 1056;
    for (std::size_t done = distinct; ok && done < records;) {
        const std::size_t n = std::min(distinct, records - done);
        ok = std::fwrite(recs, r, n, out) == n;
        done += n;
    }
    return std::fclose(out) == 0 && ok;
}

bool runCp(const std::string& from, const std::string& to)
{
    const char* argv[] = {"cp", from.c_str(), to.c_str(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "cp", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Result {
    double convert = 0, copy = 0;
    long long textBytes = 0;
    int records = 0;
};

bool measure(const std::string& dir, const char* name, const vorna_sample::Format& f,
             std::size_t bytes, int rounds, Result* out)
{
    const std::string data = dir + "/" + name + ".TAB";
    const std::string text = dir + "/" + name + ".TXT";
    const std::string copy = dir + "/" + name + ".copy";
    if (!writeDataFile(data, f, bytes)) {
        std::perror(data.c_str());
        return false;
    }
    double bestConvert = 1e9, bestCopy = 1e9;
    for (int i = 0; i < rounds; ++i) {
        std::filesystem::remove(copy);
        auto t = Clock::now();
        if (!runCp(data, copy)) {
            std::fprintf(stderr, "cp failed\n");
            return false;
        }
        bestCopy = std::min(bestCopy, seconds(t));

        std::filesystem::remove(text);
        t = Clock::now();
        void* job = VornaOpen(data.c_str());
        const uint16_t result = job ? VornaConvert(job, text.c_str()) : 99;
        out->records = job ? VornaRecordCount(job) : 0;
        VornaClose(job);
        bestConvert = std::min(bestConvert, seconds(t));
        if (result != 0) {
            std::fprintf(stderr, "conversion failed: %u\n", result);
            return false;
        }
    }
    out->convert = bestConvert;
    out->copy = bestCopy;
    out->textBytes = static_cast<long long>(std::filesystem::file_size(text));
    std::filesystem::remove(data);
    std::filesystem::remove(text);
    std::filesystem::remove(copy);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t megabytes = 100;
    std::string dir;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--mb") && i + 1 < argc)
            megabytes = std::strtoul(argv[++i], nullptr, 10);
        else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc)
            dir = argv[++i];
        else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: vorna_bench [--mb N] [--dir DIR] [--rounds N]\n");
            return 1;
        }
    }
    bool ownDir = false;
    if (dir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorna-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        dir = pattern;
        ownDir = true;
    }

    // The demo stock-taking form (R = 72), and a form of sixteen one-byte fields (R = 32), the
    // costliest per byte: a value and a delimiter for every two bytes of the file.
    vorna_sample::Format tiny;
    tiny.fieldDelimiter = ",";
    tiny.recordDelimiter = "\r\n";
    for (int i = 0; i < 16; ++i)
        tiny.fields.push_back({"F" + std::to_string(i), "", 1, 1});
    // And a ten-field form of mixed sizes, values filling about half of each field.
    vorna_sample::Format mixed;
    mixed.fieldDelimiter = ";";
    mixed.recordDelimiter = "\n";
    for (std::uint8_t size : {4, 8, 12, 20, 2, 6, 10, 3, 16, 1})
        mixed.fields.push_back({"M", "", 1, size});
    const struct {
        const char* name;
        vorna_sample::Format format;
    } layouts[] = {{"demo", vorna_sample::demoFormat()}, {"mixed", mixed}, {"tiny", tiny}};

    std::printf("data file %zu MB, best of %d rounds, in %s\n", megabytes, rounds, dir.c_str());
    std::printf("%-6s %4s %9s %9s %10s %10s %11s\n", "layout", "R", "records", "text MB", "convert s",
                "cp s", "convert/cp");
    int rc = 0;
    for (const auto& l : layouts) {
        Result r;
        if (!measure(dir, l.name, l.format, megabytes * 1000000, rounds, &r)) {
            rc = 1;
            break;
        }
        const double ratio = r.convert / r.copy;
        std::printf("%-6s %4zu %9d %9.1f %10.3f %10.3f %11.2f  %s\n", l.name,
                    vorna_sample::recordLength(l.format), r.records, r.textBytes / 1e6, r.convert,
                    r.copy, ratio, ratio <= 3 ? "within the goal of 3" : "above the goal of 3");
    }
    if (ownDir)
        std::filesystem::remove_all(dir);
    return rc;
}
