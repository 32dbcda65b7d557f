// Small data files built in a private folder per test.
#pragma once

#include "vorna_sample.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vornatest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline std::string textOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Two fields of sizes 10 and 5, "," between values, CR LF after each record.
inline vorna_sample::Format twoFields(bool trailing = false, std::uint8_t width = 14)
{
    vorna_sample::Format f;
    f.fieldDelimiter = ",";
    f.recordDelimiter = "\r\n";
    f.trailing = trailing;
    f.trailingWidth = width;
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
        std::string pattern = (std::filesystem::temp_directory_path() / "vornaconv-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    std::string write(const std::string& name, const Bytes& bytes) const
    {
        const std::string p = path(name);
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(out.good()) << p;
        return p;
    }
    static Bytes read(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path dir_;
};

} // namespace vornatest
