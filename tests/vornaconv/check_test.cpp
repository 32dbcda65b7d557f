// VornaCheck on format blocks: validity, R + 1, and the in-place normalisation.
#include "fixture.h"
#include "vornaconv.h"

#include <cstring>
#include <functional>

namespace {

using vorna_sample::Block;
using vornatest::twoFields;

// Builds format blocks from small sample formats, changes single bytes in some of them, and
// compares the answer of VornaCheck with R + 1 for a usable block or 0 for a refused one. Each
// table case makes its block inside the running test. The later tests also look at the block after
// the call, because the check rewrites it in place: a trailing width of 9 and texts without room
// for their terminator are corrected, and all other bytes have to stay as they were.
Block blockOf(const vorna_sample::Format& f) { return vorna_sample::formatBlock(f); }

// The largest layout: sixteen fields of 40 bytes, each with one length byte, plus a trailing field
// of 14 bytes without one, give R = 16 * 41 + 14 = 670.
vorna_sample::Format fullFormat()
{
    vorna_sample::Format f;
    f.trailing = true;
    f.trailingWidth = 14;
    for (int i = 0; i < 16; ++i)
        f.fields.push_back({"F" + std::to_string(i), "", 40, 40});
    return f;
}

struct BlockCase {
    const char* name;
    std::function<Block()> make;
    std::uint16_t result;
};

// GoogleTest prints a parameter through this operator, so a failure shows the case name instead of
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const BlockCase& c) { return os << c.name; }

class FormatBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(FormatBlocks, CheckAnswersRPlusOneOrZero)
{
    // A local, writable copy is needed because the check may change the block it is given.
    Block b = GetParam().make();
    // Zero is free to mean a refusal: the smallest record is one length byte and one value byte, R
    // = 2, which is answered as 3.
    EXPECT_EQ(VornaCheck(b.data()), GetParam().result);
}

// Takes the block by value and returns the patched copy. For example, setting offset 32 + 63 to 40
// raises the first field's size from 10 to 40, so R goes from 11 + 6 = 17 to 41 + 6 = 47.
Block with(Block b, int offset, std::uint8_t value)
{
    b[static_cast<std::size_t>(offset)] = value;
    return b;
}

// Byte offsets: header length 1, delimiter lengths 5 and 13, width 24, flag 25, field count 26;
// description i at 32 + 64 i, its lower limit at +62 and its size at +63.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatBlocks,
    ::testing::Values(
        BlockCase{"TwoFieldsGive17", [] { return blockOf(twoFields()); }, 18},
        BlockCase{"TrailingWidth12Gives29", [] { return blockOf(twoFields(true, 12)); }, 30},
        BlockCase{"TrailingWidth8", [] { return blockOf(twoFields(true, 8)); }, 26},
        BlockCase{"TrailingWidth9ReadAs14", [] { return blockOf(twoFields(true, 9)); }, 32},
        BlockCase{"TrailingWidthIgnoredWithoutFlag", [] { return blockOf(twoFields(false, 9)); }, 18},
        BlockCase{"SmallestRecord", [] {
            vorna_sample::Format f;
            f.fields = {{"A", "", 1, 1}};
            return blockOf(f);
        }, 3},
        BlockCase{"LargestRecord670", [] { return blockOf(fullFormat()); }, 671},
        BlockCase{"FormatByte1", [] { return with(blockOf(twoFields()), 0, 1); }, 18},
        BlockCase{"FormatByte2", [] { return with(blockOf(twoFields()), 0, 2); }, 0},
        BlockCase{"HeaderLength31", [] { return with(blockOf(twoFields()), 1, 31); }, 0},
        BlockCase{"HeaderLength33", [] { return with(blockOf(twoFields()), 1, 33); }, 0},
        BlockCase{"FieldDelimiterLength7", [] { return with(blockOf(twoFields()), 5, 7); }, 18},
        BlockCase{"FieldDelimiterLength8", [] { return with(blockOf(twoFields()), 5, 8); }, 0},
        BlockCase{"RecordDelimiterLength8", [] { return with(blockOf(twoFields()), 13, 8); }, 0},
        BlockCase{"FieldCount0", [] { return with(blockOf(twoFields()), 26, 0); }, 0},
        BlockCase{"FieldCount17", [] { return with(blockOf(fullFormat()), 26, 17); }, 0},
        BlockCase{"Size40", [] { return with(blockOf(twoFields()), 32 + 63, 40); }, 48},
        BlockCase{"Size41", [] { return with(blockOf(twoFields()), 32 + 63, 41); }, 0},
        BlockCase{"SizeZero", [] { return with(blockOf(twoFields()), 32 + 64 + 63, 0); }, 0},
        BlockCase{"LowerLimit0", [] { return with(blockOf(twoFields()), 32 + 62, 0); }, 0},
        BlockCase{"LowerLimitEqualsSize", [] { return with(blockOf(twoFields()), 32 + 64 + 62, 5); }, 18},
        BlockCase{"LowerLimitAboveSize", [] { return with(blockOf(twoFields()), 32 + 64 + 62, 6); }, 0},
        BlockCase{"UnusedDescriptionNotRead", [] {
            // Only two descriptions are in use. The other fourteen get 0xFF everywhere, a size
            // that would be refused if it were looked at; the fill ends exactly at the block's
            // end, 32 + 64 * 16 = 1056.
            Block b = blockOf(twoFields());
            std::memset(b.data() + 32 + 64 * 2, 0xFF, 64 * 14);
            return b;
        }, 18}),
    [](const ::testing::TestParamInfo<BlockCase>& i) { return std::string(i.param.name); });

TEST(FormatNormalisation, OddTrailingWidthBecomes14InPlace)
{
    // The stored width is corrected with the flag off as well, although it then adds nothing to R.
    for (bool flag : {true, false}) {
        Block b = blockOf(twoFields(flag, 9));
        ASSERT_NE(VornaCheck(b.data()), 0);
        EXPECT_EQ(b[24], 14) << "flag " << flag;
    }
    Block b = blockOf(twoFields(true, 12));
    ASSERT_NE(VornaCheck(b.data()), 0);
    EXPECT_EQ(b[24], 12);
}

TEST(FormatNormalisation, TextsAreCutOnlyWhenLonger)
{
    Block b = blockOf(twoFields());
    // Field 1: a short text running through all 21 bytes, a long text through all 41.
    std::memset(b.data() + 32, 'S', 21);
    // These 41 bytes cover offsets 53 to 93 and stop just before the lower limit at 94 and the
    // size at 95, so the block stays valid.
    std::memset(b.data() + 32 + 21, 'L', 41);
    // Field 2: a short text "abc" whose slot holds garbage after the terminator up to its last
    // byte, and a long text of exactly 40 characters: neither is longer than its limit.
    std::memset(b.data() + 96, 'G', 21);
    // The fourth byte copied is the terminating zero; the garbage behind it must survive the
    // check.
    std::memcpy(b.data() + 96, "abc", 4);
    std::memset(b.data() + 96 + 21, 'y', 40);
    b[96 + 61] = 0;
    const Block before = b;

    ASSERT_EQ(VornaCheck(b.data()), 18);
    Block expected = before;
    // Field 1 loses just the last byte of each text slot: offset 20 ends the short text after 20
    // characters, offset 61 the long one after 40. Comparing whole blocks also proves that field 2
    // and the header were not touched.
    expected[32 + 20] = 0;
    expected[32 + 61] = 0;
    EXPECT_EQ(b, expected);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(b.data() + 32)), 20u);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(b.data() + 32 + 21)), 40u);
}

TEST(FormatNormalisation, ValidBlockIsLeftAlone)
{
    Block b = blockOf(twoFields(true, 8));
    const Block before = b;
    ASSERT_EQ(VornaCheck(b.data()), 26);
    EXPECT_EQ(b, before);
}

TEST(FormatNormalisation, NullBlockIsInvalid)
{
    EXPECT_EQ(VornaCheck(nullptr), 0);
}

} // namespace
