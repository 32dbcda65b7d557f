// The KV450's device-settings record (6 bytes, sent with ESC_V) and its UPS battery message.
#pragma once

#include "kit/device_dialog.h"
#include "kit/device_record.h"

#include <cstdint>

namespace kv450 {

inline constexpr int kSettingsLength = 6;
// Internal scan "N" (enabled), external scan "B" (enabled), "NN", keyboard "N" (unlocked),
// speaker "9" (high).
inline constexpr char kInitialSettings[] = "NBNNN9";

using DeviceSettings = kit::DeviceRecord<kSettingsLength>;

inline DeviceSettings InitialSettings() { return kit::InitialRecord<kSettingsLength>(kInitialSettings); }

enum ConfigDialogId : int {
    kIdUnlocked = 3000,
    kIdLocked = 3001,
    kIdPartial = 3002,
    kIdLow = 3003,
    kIdMid = 3004,
    kIdHigh = 3005,
    kIdIntEnable = 3006,
    kIdExtEnable = 3007,
    kIdIntDisable = 3008,
    kIdExtDisable = 3009,
};

// Dialog 103: its groups and which byte each sets, in the order of precedence on OK.
const kit::DeviceDialogLayout& ConfigLayout();

// The UPS battery message: the single byte "F" in a zeroed 512-byte buffer; returns its length.
inline constexpr int kMessageBuffer = 512;
int UpsMessage(std::uint8_t (&buffer)[kMessageBuffer]);
// The status recorded for the terminal's answer: an answer of 1 counts as an error.
int UpsStatus(int answer);

}  // namespace kv450
