/*
 * Pins the bytes of the parameter packet in its nine-byte and ten-byte forms, the values of the
 * baud codes and the clock text. The packet is made from a location's comm settings and the
 * terminal's letter, and the flag passed last picks the form.
 */
#include "core/config_block.h"
#include "core/terminal_params.h"

#include <gtest/gtest.h>

#include <string>

using namespace core;

namespace {

// Takes exactly length bytes, so a packet one byte too long or too short fails the comparison.
std::string text(const ParameterPacket& p) {
    return std::string(reinterpret_cast<const char*>(p.bytes), p.length);
}

TEST(ParameterPacket, BothFormsFromANewLocation) {
    LocationRecord r;
    InitNewRecord(r, "/home/x/");
    r.comm.port = 7;  // never sent
    struct Case { char letter; bool ten; const char* packet; } cases[] = {
        {'B', false, "718NMB04C"},
        {'B', true, "718NCMB004"},
        {'6', false, "718NM604C"},
        {'A', true, "718NCMA004"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(MakeParameterPacket(r.comm, c.letter, c.ten)), c.packet);
    r.comm.baud = 'A';
    r.comm.parity = 'E';
    r.comm.stopBits = '2';
    EXPECT_EQ(text(MakeParameterPacket(r.comm, 'C', false)), "A28EMC04C");
}

TEST(ParameterPacket, EveryByteGoesToItsPlaceAndThePortNeverTravels) {
    // Distinct values in every byte show each one's place; the port (byte 9) must appear nowhere.
    const CommParams comm = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'z'};
    // The terminal's letter takes the place of f. The long form also moves i forward to follow d
    // and puts a fixed '0' after the letter.
    EXPECT_EQ(text(MakeParameterPacket(comm, '6', false)), "abcde6ghi");
    EXPECT_EQ(text(MakeParameterPacket(comm, '6', true)), "abcdie60gh");
    for (const bool longForm : {false, true})
        EXPECT_EQ(MakeParameterPacket(comm, '6', longForm).bytes[PacketLetterAt(longForm)], '6') << longForm;
}

TEST(BaudCode, Values) {
    struct Case { char code; int value; } cases[] = {
        {'2', 2}, {'7', 7}, {'9', 9}, {'A', 10}, {'1', 0}, {'B', 0}, {'a', 0}, {'\0', 0}};
    // A code outside the list, a small 'a' included, gives 0.
    for (const auto& c : cases) EXPECT_EQ(BaudCodeValue(c.code), c.value) << c.code;
}

TEST(ClockText, FourteenDigits) {
    EXPECT_EQ(ClockText(2006, 1, 1, 0, 0, 0), "20060101000000");
    EXPECT_EQ(ClockText(2006, 3, 9, 14, 5, 7), "20060309140507");
    EXPECT_EQ(ClockText(1900, 12, 31, 23, 59, 59), "19001231235959");
}

}  // namespace
