// vorna2txt: converts a Vorna data file into delimited text, or shows its format with --info.
#include "describe.h"
#include "job.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace {

// Scripts can tell the stages apart: kBadInput means the data file was refused on opening, while
// kCannotRead means reading failed during conversion, when some records may already be written.
// Help, version and info also end with 0.
enum Exit {
    kConverted = 0,
    kBadInput = 1,
    kUsage = 2,  // every program of the system answers a wrong command line with 2
    kCannotWrite = 3,
    kCannotRead = 4
};

const char kUsageText[] =
    "usage: vorna2txt [--info] VORNA.TAB [VORNA.TXT]\n"
    "  Converts the Vorna data file into delimited text; the text file defaults to the data\n"
    "  file's path with its extension replaced by \".TXT\".\n"
    "  --info      show the header and the field table, convert nothing\n"
    "  --version   show the program's version\n"
    "  See man vorna2txt and vornaconv.md (in /usr/share/doc/tarvex/, docs/ in the source tree).\n";

// Hands `code` back so that a caller can report and leave in one return statement. Reasons go to
// stderr, which keeps stdout for results.
int fail(int code, const std::string& reason)
{
    std::fprintf(stderr, "vorna2txt: %s\n", reason.c_str());
    return code;
}

// "dir/VORNA.TAB" -> "dir/VORNA.TXT": the text from the last "." of the file name is replaced.
std::string defaultTextPath(const std::string& dataPath)
{
    // '/' everywhere, and the system's own separator ('\\' on Windows) too.
    static const std::string separators =
        std::string("/") + static_cast<char>(std::filesystem::path::preferred_separator);
    const std::size_t slash = dataPath.find_last_of(separators);
    const std::size_t dot = dataPath.find_last_of('.');
    // A dot in a directory name does not count: "data.d/VORNA" has its last dot before the slash
    // and becomes "data.d/VORNA.TXT". Without this test the path would be cut to "data.TXT".
    const bool dotInName = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (dotInName ? dataPath.substr(0, dot) : dataPath) + ".TXT";
}

long long fileLength(const std::string& path)
{
    // std::filesystem: the C library's stat on Windows has a 32-bit size.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // On failure file_size returns the largest unsigned value, so the error code decides; the 0
    // given instead makes the info page leave out its remark on leftover bytes.
    return ec ? 0 : static_cast<long long>(size);
}

// Reads the block a second time, straight from the file, because the job's copy is already
// normalised. On false, `block` may be partly filled.
bool readRawBlock(const std::string& path, std::uint8_t* block)
{
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return false;
    const bool whole = std::fread(block, 1, vorna::kBlockSize, in) == vorna::kBlockSize;
    std::fclose(in);
    return whole;
}

int showInfo(const std::string& dataPath, const vorna::VornaJob& job)
{
    std::uint8_t raw[vorna::kBlockSize];
    // With the job's own block in both roles the comparisons find no difference: the page still
    // appears, only without its remarks on replaced values.
    if (!readRawBlock(dataPath, raw))
        std::memcpy(raw, job.block(), sizeof raw);
    std::fputs(vorna::infoText(dataPath, fileLength(dataPath), job, raw).c_str(), stdout);
    return kConverted;
}

int convert(const std::string& dataPath, const std::string& textPath, vorna::VornaJob& job)
{
    const vorna::ConvertOutcome out = job.convert(textPath.c_str());
    switch (out.code) {
    case 0:
        std::printf("%d records converted into %s\n", out.written, textPath.c_str());
        return kConverted;
    case 1:
        // Tested first, since this case has its own reason and does not use sysError.
        if (out.sameFile)
            return fail(kCannotWrite, "cannot create " + textPath + ": it is the data file itself");
        return fail(kCannotWrite, std::string(out.created ? "cannot write " : "cannot create ") +
                                      textPath + ": " + std::strerror(out.sysError));
    // `record` counts from 0, so 11 is reported as record 12. A sysError of 0 means that the
    // system reported no error and the data simply ended early. The count of written records tells
    // the operator how much the text file holds.
    default: {
        std::string reason = "cannot read " + dataPath + ": record " + std::to_string(out.record + 1) +
                             " of " + std::to_string(job.recordCount());
        reason += out.sysError != 0 ? std::string(": ") + std::strerror(out.sysError)
                                    : std::string(" is cut short (the file shrank)");
        reason += "; " + std::to_string(out.written) + " records written to " + textPath;
        return fail(kCannotRead, reason);
    }
    }
}

} // namespace

// Arguments are taken in order, and options may stand before or after the paths. Help, version and
// an unknown option end the program at once, so whichever comes first wins.
int main(int argc, char** argv)
{
    bool info = false;
    bool optionsDone = false;
    std::string paths[2];
    int pathCount = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // After "--" everything is a path, which is how a file named "-x.TAB" can be given.
        if (!optionsDone && a == "--") {
            optionsDone = true;
        } else if (!optionsDone && (a == "-h" || a == "--help")) {
            std::fputs(kUsageText, stdout);
            return kConverted;
        } else if (!optionsDone && a == "--version") {
            std::printf("vorna2txt %s\n", TARVEX_VERSION);
            return kConverted;
        } else if (!optionsDone && a == "--info") {
            // Only noted here, because the data path may still follow.
            info = true;
        } else if (!optionsDone && a.size() > 1 && a[0] == '-') {
            // The usage goes out first so that the reason stands on the last line.
            std::fputs(kUsageText, stderr);
            return fail(kUsage, "unknown option " + a);
        } else if (pathCount < 2) {
            paths[pathCount++] = a;
        } else {
            std::fputs(kUsageText, stderr);
            return kUsage;
        }
    }
    // --info writes no text file, so a second path with it is refused rather than silently
    // ignored.
    if (pathCount == 0 || (info && pathCount > 1)) {
        std::fputs(kUsageText, stderr);
        return kUsage;
    }

    const std::string& dataPath = paths[0];
    vorna::OpenFailure why;
    // The unique_ptr owns the opened job until main returns; a null result means refusal, with the
    // reason in `why`.
    std::unique_ptr<vorna::VornaJob> job(vorna::VornaJob::open(dataPath.c_str(), &why));
    if (!job)
        return fail(kBadInput, vorna::openFailureText(dataPath, why));
    if (info)
        return showInfo(dataPath, *job);
    return convert(dataPath, pathCount > 1 ? paths[1] : defaultTextPath(dataPath), *job);
}
