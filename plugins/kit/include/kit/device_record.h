// A device-settings record as a Tool Box plug-in keeps it: the bytes it sends to the terminal
// and the current-only flag, which stays here.
#pragma once

#include <cstdint>
#include <cstring>

namespace kit {

template <int N>
struct DeviceRecord {
    std::uint8_t bytes[N];
    std::int32_t currentOnly;  // 1: only the terminal of the selected line; not sent
};

// The record from its initial text (N characters), for the current terminal only.
template <int N>
DeviceRecord<N> InitialRecord(const char (&text)[N + 1]) {
    DeviceRecord<N> r{};
    std::memcpy(r.bytes, text, N);
    r.currentOnly = 1;
    return r;
}

}  // namespace kit
