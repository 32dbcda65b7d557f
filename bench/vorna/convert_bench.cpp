// Converts a generated data file of about 100 MB and, in the same round, copies the same file with
// cp; prints converter time / copy time for three record layouts, the median over the rounds (a
// single round on a shared machine says little). Goal: at most 3.
#include "bench_report.h"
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
    double convert = 0, copy = 0, ratio = 0;  // medians over the rounds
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
    std::vector<double> converts, copies, ratios;
    for (int i = 0; i < rounds; ++i) {
        std::filesystem::remove(copy);
        auto t = Clock::now();
        if (!runCp(data, copy)) {
            std::fprintf(stderr, "cp failed\n");
            return false;
        }
        const double copied = seconds(t);

        std::filesystem::remove(text);
        t = Clock::now();
        void* job = VornaOpen(data.c_str());
        const uint16_t result = job ? VornaConvert(job, text.c_str()) : 99;
        out->records = job ? VornaRecordCount(job) : 0;
        VornaClose(job);
        const double converted = seconds(t);
        if (result != 0) {
            std::fprintf(stderr, "conversion failed: %u\n", result);
            return false;
        }
        converts.push_back(converted);
        copies.push_back(copied);
        // Each round's own ratio: the copy and the conversion ran side by side, in the same
        // state of the machine.
        ratios.push_back(converted / copied);
    }
    out->convert = bench::median(converts);
    out->copy = bench::median(copies);
    out->ratio = bench::median(ratios);
    out->textBytes = static_cast<long long>(std::filesystem::file_size(text));
    std::filesystem::remove(data);
    std::filesystem::remove(text);
    std::filesystem::remove(copy);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bench::start(argc, argv, "usage: vorna_bench [--mb N] [--dir DIR] [--rounds N]\nThe Vorna converter's throughput on generated data files.\n");
    std::size_t megabytes = 100;
    std::string dir;
    int rounds = 5;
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

    std::printf("data file %zu MB, medians of %d rounds, in %s\n", megabytes, rounds, dir.c_str());
    std::printf("%-6s %4s %9s %9s %10s %10s %11s\n", "layout", "R", "records", "text MB", "convert s",
                "cp s", "convert/cp");
    int rc = 0;
    std::vector<Result> rows;
    for (const auto& l : layouts) {
        Result r;
        if (!measure(dir, l.name, l.format, megabytes * 1000000, rounds, &r)) {
            rc = 1;
            break;
        }
        rows.push_back(r);
        std::printf("%-6s %4zu %9d %9.1f %10.3f %10.3f %11.2f  %s\n", l.name,
                    vorna_sample::recordLength(l.format), r.records, r.textBytes / 1e6, r.convert,
                    r.copy, r.ratio, r.ratio <= 3 ? "within the goal of 3" : "above the goal of 3");
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        bench::row(bench::format("Vorna conversion against cp, %s form (R = %zu)", layouts[i].name,
                                 vorna_sample::recordLength(layouts[i].format)),
                   "<= 3x", bench::format("%.2fx", rows[i].ratio), rows[i].ratio <= 3);
    if (ownDir)
        std::filesystem::remove_all(dir);
    return rc;
}
