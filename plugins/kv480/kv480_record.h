// The KV480's device-settings record (6 bytes, sent with ESC_V).
#pragma once

#include "kit/device_dialog.h"
#include "kit/device_record.h"

#include <cstdint>

namespace kv480 {

inline constexpr int kSettingsLength = 6;
// External scan "A" (auto), internal scan "B" (barcode), "NN", keyboard "N" (unlocked),
// speaker "9" (high).
inline constexpr char kInitialSettings[] = "ABNNN9";

using DeviceSettings = kit::DeviceRecord<kSettingsLength>;

inline DeviceSettings InitialSettings() { return kit::InitialRecord<kSettingsLength>(kInitialSettings); }

enum ConfigDialogId : int {
    kIdUnlocked = 3000,
    kIdLocked = 3001,
    kIdPartial = 3002,
    kIdLow = 3003,
    kIdMid = 3004,
    kIdHigh = 3005,
    kIdIntBarCode = 3008,
    kIdIntMsr = 3009,
    kIdExtPen = 3010,
    kIdExtAuto = 3011,
    kIdExtMsr = 3012,
    kIdIntDisable = 3013,
    kIdExtDisable = 3014,
};

// Dialog 103: its groups and which byte each sets, in the order of precedence on OK.
const kit::DeviceDialogLayout& ConfigLayout();

}  // namespace kv480
