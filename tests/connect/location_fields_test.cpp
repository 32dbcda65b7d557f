/*
 * Pins down how raw bytes of a stored location become dialog values and back. Each table row gives
 * the stored byte or text, the value expected from reading it, and what the storage must hold
 * afterwards, since the readers for time-out, baud and port may rewrite a bad value in place. The
 * tests call the conversions directly, with no dialog or line involved.
 */
#include "core/location_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// strnlen stops at the eighth byte, so a field filled to the end without a terminator can still be
// turned into a string.
std::string Text(const char (&f)[8]) { return std::string(f, strnlen(f, sizeof f)); }

TEST(LocationFields, TimeoutTextsAreReadAndRepaired) {
    struct Case {
        const char* stored;
        int value;
        const char* after;
    } cases[] = {
        {"3", 3, "3"},   {"5", 5, "5"},     {" 4", 4, " 4"}, {"12x", 12, "12x"},
        {"0", 0, "0"},   {"abc", 1, "1"},   {"", 1, "1"},    {"-2", -2, "-2"},
    };
    // Only text with no leading number is repaired: "abc" and "" both read as 1 and become "1".
    // "12x" reads as 12 and keeps its tail, and "0" and "-2" pass unchanged, so callers can get
    // values below 1.
    for (const Case& c : cases) {
        char field[8] = {};
        std::memcpy(field, c.stored, std::strlen(c.stored));
        EXPECT_EQ(core::ReadTimeoutField(field), c.value) << c.stored;
        EXPECT_EQ(Text(field), c.after) << c.stored;
    }
}

TEST(LocationFields, ATimeoutFieldWithoutTerminatorIsReadWithinItsBounds) {
    char field[8];
    std::memset(field, '9', sizeof field);
    EXPECT_EQ(core::ReadTimeoutField(field), 99999999);
}

TEST(LocationFields, TheTimeoutStoredIsTheTopLine) {
    char field[8];
    // Filling with 'x' first proves that the store writes its own terminator. Line index 4 becomes
    // "5", because the list counts from 0 and the text from 1.
    std::memset(field, 'x', sizeof field);
    core::StoreTimeoutField(field, 4);
    EXPECT_EQ(Text(field), "5");
    EXPECT_EQ(field[1], '\0');
    core::StoreTimeoutField(field, 0);
    EXPECT_EQ(Text(field), "1");
    core::StoreTimeoutField(field, 7);  // past the list: counts as the first line
    EXPECT_EQ(Text(field), "1");
}

TEST(LocationFields, BaudCodesMapToListEntriesAndBack) {
    struct Case {
        uint8_t code;
        int entry;
        uint8_t after;
    } cases[] = {{'2', 0, '2'}, {'7', 5, '7'}, {'9', 7, '9'}, {'A', 8, 'A'},
                 {'1', 0, '2'}, {0, 0, '2'},   {'B', -1, 'B'}, {':', -1, ':'}};
    // Codes below '2' are repaired to '2', entry 0. ':' lies between '9' and 'A' in ASCII, so it
    // checks the gap; like 'B' it yields -1 and stays as it was.
    for (const Case& c : cases) {
        uint8_t code = c.code;
        EXPECT_EQ(core::BaudEntryOfCode(code), c.entry) << int(c.code);
        EXPECT_EQ(code, c.after) << int(c.code);
    }
    for (int e = 0; e <= 8; ++e) {
        uint8_t code = static_cast<uint8_t>(core::BaudCodeOfEntry(e));
        EXPECT_EQ(core::BaudEntryOfCode(code), e);
    }
}

TEST(LocationFields, ParityAndPortRepairs) {
    EXPECT_EQ(core::ParityButtonOfByte('N'), 0);
    EXPECT_EQ(core::ParityButtonOfByte('O'), 1);
    EXPECT_EQ(core::ParityButtonOfByte('E'), 2);
    EXPECT_EQ(core::ParityButtonOfByte('o'), 0);
    EXPECT_EQ(core::ParityByteOfButton(2), 'E');
    EXPECT_EQ(core::ParityByteOfButton(-1), 'N');

    struct Case {
        uint8_t port;
        int entry;
        uint8_t after;
    } ports[] = {{1, 0, 1}, {128, 127, 128}, {0, 0, 1}, {129, 0, 1}, {255, 0, 1}};
    // Entry is port minus one, so 128 gives 127. Anything outside 1..128 selects entry 0 and is
    // rewritten to port 1.
    for (const Case& c : ports) {
        uint8_t p = c.port;
        EXPECT_EQ(core::PortEntryOfNumber(p), c.entry);
        EXPECT_EQ(p, c.after);
    }
}

}  // namespace
