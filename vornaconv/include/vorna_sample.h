// vorna_sample.h - writes Vorna data files ("VORNA.TAB") for tests, demos and the terminal-line
// simulator: a format block built from a plain description, records built from values.
// Header-only, standard C++ only; nothing here is part of the VornaConv library's interface.
//
//   vorna_sample::Format format = vorna_sample::demoFormat();
//   std::vector<std::uint8_t> file = vorna_sample::sampleFile(format, 30);  // block + 30 records
//   vorna_sample::writeFile("VORNA.TAB", file);
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vorna_sample {

struct Field {
    std::string shortText;   // up to 20 characters are kept
    std::string longText;    // up to 40 characters are kept
    std::uint8_t lowerLimit = 1;
    std::uint8_t size = 10;  // 1 to 40
};

struct Format {
    std::uint8_t formatByte = 0;
    std::string fieldDelimiter = ",";      // up to 7 bytes, any byte values
    std::string recordDelimiter = "\r\n";  // up to 7 bytes
    bool trailing = false;                 // every record ends with a trailing field
    std::uint8_t trailingWidth = 14;       // 8, 12 or 14
    std::vector<Field> fields;             // 1 to 16
};

using Block = std::array<std::uint8_t, 1056>;

// The 1056-byte format block. Texts and delimiters longer than their room are cut; values are
// otherwise written as given, so a test can build an invalid block on purpose.
inline Block formatBlock(const Format& f)
{
    Block b{};
    b[0] = f.formatByte;
    b[1] = 32;
    const std::size_t fdl = std::min<std::size_t>(f.fieldDelimiter.size(), 7);
    b[5] = static_cast<std::uint8_t>(fdl);
    std::copy_n(f.fieldDelimiter.begin(), fdl, b.begin() + 6);
    const std::size_t rdl = std::min<std::size_t>(f.recordDelimiter.size(), 7);
    b[13] = static_cast<std::uint8_t>(rdl);
    std::copy_n(f.recordDelimiter.begin(), rdl, b.begin() + 14);
    b[24] = f.trailingWidth;
    b[25] = f.trailing ? 1 : 0;
    const std::size_t count = std::min<std::size_t>(f.fields.size(), 16);
    b[26] = static_cast<std::uint8_t>(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto d = b.begin() + 32 + 64 * static_cast<std::ptrdiff_t>(i);
        const Field& fd = f.fields[i];
        std::copy_n(fd.shortText.begin(), std::min<std::size_t>(fd.shortText.size(), 20), d);
        std::copy_n(fd.longText.begin(), std::min<std::size_t>(fd.longText.size(), 40), d + 21);
        d[62] = fd.lowerLimit;
        d[63] = fd.size;
    }
    return b;
}

// R: the bytes of one record.
inline std::size_t recordLength(const Format& f)
{
    std::size_t r = f.trailing ? f.trailingWidth : 0;
    for (const Field& fd : f.fields)
        r += fd.size + 1u;
    return r;
}

// One record: values[i] for field i (cut to the field's size, missing ones empty), then the
// trailing value padded with spaces or cut to the width.
inline std::vector<std::uint8_t> record(const Format& f, const std::vector<std::string>& values,
                                        const std::string& trailingValue = {})
{
    std::vector<std::uint8_t> r;
    r.reserve(recordLength(f));
    for (std::size_t i = 0; i < f.fields.size(); ++i) {
        const std::string v = i < values.size() ? values[i] : std::string();
        const std::size_t used = std::min<std::size_t>(v.size(), f.fields[i].size);
        r.push_back(static_cast<std::uint8_t>(used));
        r.insert(r.end(), v.begin(), v.begin() + static_cast<std::ptrdiff_t>(used));
        r.insert(r.end(), f.fields[i].size - used, std::uint8_t{' '});
    }
    if (f.trailing) {
        std::string t = trailingValue.substr(0, f.trailingWidth);
        t.resize(f.trailingWidth, ' ');
        r.insert(r.end(), t.begin(), t.end());
    }
    return r;
}

// A small stock-taking form: article, quantity, shelf, and a 14-byte time stamp per record.
inline Format demoFormat()
{
    Format f;
    f.trailing = true;
    f.trailingWidth = 14;
    f.fields = {
        {"ARTICLE", "Article number", 1, 13},
        {"QTY", "Quantity counted", 1, 5},
        {"SHELF", "Shelf", 2, 6},
        {"NOTE", "Remark of the operator", 1, 30},
    };
    return f;
}

// Values of demo record i: repeatable, varied lengths, some empty notes.
inline std::vector<std::string> demoValues(std::size_t i)
{
    static const char* const notes[] = {"", "damaged box", "", "recount", "short delivery", ""};
    const unsigned long long article = 4000000000000ull + (i * 7919ull) % 1000000000000ull;
    return {std::to_string(article), std::to_string(1 + (i * 37) % 999),
            "S" + std::to_string(10 + i % 90), notes[i % 6]};
}

// The time stamp of demo record i, YYYYMMDDhhmmss.
inline std::string demoStamp(std::size_t i)
{
    char s[15];
    std::snprintf(s, sizeof s, "202601%02u%02u%02u%02u", unsigned(1 + i / 1440 % 28),
                  unsigned(i / 60 % 24), unsigned(i % 60), unsigned(i * 13 % 60));
    return s;
}

// Format block plus n records; with the demo format the records are the demo records, with any
// other format every field holds its field number and the record number, cut to its size.
inline std::vector<std::uint8_t> sampleFile(const Format& f, std::size_t n)
{
    const Block b = formatBlock(f);
    std::vector<std::uint8_t> file(b.begin(), b.end());
    const bool demo = f.fields.size() == 4 && f.fields[0].shortText == "ARTICLE";
    file.reserve(file.size() + n * recordLength(f));
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<std::string> values;
        if (demo) {
            values = demoValues(i);
        } else {
            for (std::size_t k = 0; k < f.fields.size(); ++k)
                values.push_back("F" + std::to_string(k + 1) + "R" + std::to_string(i + 1));
        }
        const std::vector<std::uint8_t> r = record(f, values, demoStamp(i));
        file.insert(file.end(), r.begin(), r.end());
    }
    return file;
}

inline bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}

} // namespace vorna_sample
