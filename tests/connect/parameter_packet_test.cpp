#include "ops/parameter_packet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Communication parameters of a new location: 9600 bit/s, 1 stop bit, "8", no parity, "M",
// address place "A", "0", "4", "C", COM1.
constexpr core::CommParams kNewLocation = {'7', '1', '8', 'N', 'M', 'A', '0', '4', 'C', 1};

std::string Packet(const core::CommParams& comm, char letter, bool longForm) {
    uint8_t p[ops::kLongPacket] = {};
    const int n = ops::FormParameterPacket(comm, letter, longForm, p);
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
}

TEST(ParameterPacket, FormsOfANewLocation) {
    EXPECT_EQ(Packet(kNewLocation, 'B', false), "718NMB04C");
    EXPECT_EQ(Packet(kNewLocation, 'B', true), "718NCMB004");
}

TEST(ParameterPacket, EveryByteGoesToItsPlaceAndThePortNeverTravels) {
    // Distinct values in every byte show each one's place; the port (byte 9) must appear nowhere.
    const core::CommParams comm = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'z'};
    EXPECT_EQ(Packet(comm, '6', false), "abcde6ghi");
    EXPECT_EQ(Packet(comm, '6', true), "abcdie60gh");
}

TEST(ParameterPacket, LongFormOnlyForTheHn800ModelWord) {
    struct Case {
        const char* version;
        bool longForm;
    } cases[] = {
        {"HN800 V1.00", true},  {"hn800 v1.00", true},  {"Hn800", true},
        {"HN800", true},        {"HN8000 V1", false},   {"HN80 V1", false},
        {" HN800 V1", false},   {"HN700 V3.2", false},  {"KV450 V2.10", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ops::TakesLongPacket(c.version), c.longForm) << c.version;
}

}  // namespace
