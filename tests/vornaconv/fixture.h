// Small data files built in a private folder per test.
#pragma once

#include "vorna_sample.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace vornatest {

using Bytes = std::vector<std::uint8_t>;

// Supplies the other tests with byte and string conversion, a standard two-field format, whole
// data files in memory, and a fixture that gives each test its own folder. A test usually builds a
// format and its records, joins them with fileOf, stores them with write and passes the returned
// path to the library. The folder exists from SetUp to TearDown, so paths are only useful in
// between.
inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Copies by range, so zero bytes inside the data are kept.
inline std::string textOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Two fields of sizes 10 and 5, "," between values, CR LF after each record.
inline vorna_sample::Format twoFields(bool trailing = false, std::uint8_t width = 14)
{
    vorna_sample::Format f;
    f.fieldDelimiter = ",";
    f.recordDelimiter = "\r\n";
    f.trailing = trailing;
    f.trailingWidth = width;
    // With a length byte per field a record takes 11 + 6 = 17 bytes, the R that many tests
    // calculate with; record r starts at 1056 + 17 * r.
    f.fields = {{"FIRST", "First field", 1, 10}, {"SECOND", "Second field", 1, 5}};
    return f;
}

// Format block followed by the given records.
inline Bytes fileOf(const vorna_sample::Format& f, const std::vector<Bytes>& records = {})
{
    const auto block = vorna_sample::formatBlock(f);
    Bytes file(block.begin(), block.end());
    for (const Bytes& r : records)
        file.insert(file.end(), r.begin(), r.end());
    return file;
}

class TempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A folder of our own: created new, under a name no other run has taken.
        std::random_device random;
        for (int tries = 0; tries < 100 && dir_.empty(); ++tries) {
            const auto candidate = std::filesystem::temp_directory_path() /
                                   ("vornaconv-" + std::to_string(random()) + std::to_string(random()));
            std::error_code ec;
            // create_directory returns false for a folder that already exists, so an existing one
            // is never taken over and another name is tried.
            if (std::filesystem::create_directory(candidate, ec))
                dir_ = candidate;
        }
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override
    {
        // The error code overload does not throw, so a folder that cannot be removed does not fail
        // the test.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string write(const std::string& name, const Bytes& bytes) const
    {
        const std::string p = path(name);
        // Replaces an existing file of that name. The stream is closed on return, so the caller
        // can open the path at once.
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(out.good()) << p;
        return p;
    }
    // Reads raw bytes without skipping white space. A file that cannot be opened gives an empty
    // result, not an error.
    static Bytes read(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path dir_;
};

} // namespace vornatest
