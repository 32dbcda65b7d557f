/*
 * Describes the KV450's settings dialog as data and supplies the UPS battery message with the
 * reading of its answer. The layout ties each choice to a byte of the settings record, so dialog
 * and record must change together.
 */
#include "kv450_record.h"

#include <cstring>

namespace kv450 {

// Choosing Locked, Mid and both scans disabled gives "FDNNK5": internal scan is byte 0, external
// byte 1, keyboard byte 4 and speaker byte 5, while bytes 2 and 3 stay "N".
const kit::DeviceDialogLayout& ConfigLayout() {
    static const kit::DeviceDialogLayout layout{
        246,
        106,
        {
            {"Keyboard", 6, 4, 74, 48,
             {{kIdUnlocked, "Unlocked      ", 12, 15, 64, 10},
              {kIdLocked, "Locked        ", 12, 26, 64, 10},
              {kIdPartial, "Partial Locked", 12, 37, 64, 10}}},
            {"Speaker", 86, 4, 44, 48,
             {{kIdLow, "Low", 92, 15, 34, 10}, {kIdMid, "Mid", 92, 26, 34, 10}, {kIdHigh, "Hi ", 92, 37, 34, 10}}},
            {"Int. Scan", 136, 4, 50, 48,
             {{kIdIntEnable, "Enable", 142, 15, 40, 10}, {kIdIntDisable, "Disable", 142, 26, 40, 10}}},
            {"Ext. Scan", 190, 4, 50, 48,
             {{kIdExtEnable, "Enable", 196, 15, 40, 10}, {kIdExtDisable, "Disable", 196, 26, 40, 10}}},
            {"Terminal", 6, 56, 234, 24,
             {{kit::kIdCurrent, "Current", 12, 66, 60, 10}, {kit::kIdAll, "All", 86, 66, 60, 10}}},
        },
        {
            {4, {{kIdPartial, 'P'}, {kIdLocked, 'K'}, {kIdUnlocked, 'N'}}, 'N'},
            {5, {{kIdHigh, '9'}, {kIdMid, '5'}, {kIdLow, '0'}}, '9'},
            {0, {{kIdIntDisable, 'F'}, {kIdIntEnable, 'N'}}, 'N'},
            {1, {{kIdExtDisable, 'D'}, {kIdExtEnable, 'B'}}, 'B'},
        },
        {{2, 'N'}, {3, 'N'}},
        86,
    };
    return layout;
}

int UpsMessage(std::uint8_t (&buffer)[kMessageBuffer]) {
    // The parameter is a reference to an array, so sizeof covers all 512 bytes.
    std::memset(buffer, 0, sizeof buffer);
    buffer[0] = 'F';
    return 1;
}

int UpsStatus(int answer) {
    // An answer of 1 becomes 128; others, such as 4, pass unchanged.
    return answer == 1 ? 128 : answer;
}

}  // namespace kv450
