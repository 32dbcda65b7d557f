#include "kv480_record.h"

#include <cstring>

namespace kv480 {

DeviceSettings InitialSettings() {
    DeviceSettings s{};
    std::memcpy(s.bytes, kInitialSettings, kSettingsLength);
    s.currentOnly = 1;
    return s;
}

const kit::DeviceDialogLayout& ConfigLayout() {
    static const kit::DeviceDialogLayout layout{
        246,
        106,
        {
            {"Keyboard", 6, 4, 74, 48,
             {{kIdUnlocked, "Unlocked      ", 12, 15, 64, 10},
              {kIdLocked, "Locked        ", 12, 26, 64, 10},
              {kIdPartial, "Partial Locked", 12, 37, 64, 10}}},
            {"Speaker", 86, 4, 40, 48,
             {{kIdLow, "Low", 92, 15, 30, 10}, {kIdMid, "Mid", 92, 26, 30, 10}, {kIdHigh, "Hi ", 92, 37, 30, 10}}},
            {"Int. Scan", 132, 4, 46, 48,
             {{kIdIntBarCode, "BarCode", 138, 15, 38, 10},
              {kIdIntMsr, "MSR", 138, 26, 38, 10},
              {kIdIntDisable, "Disable", 138, 37, 38, 10}}},
            // Two columns: Auto and MSR on the left, Pen and Disable on the right.
            {"Ext. Scan", 182, 4, 58, 48,
             {{kIdExtAuto, "Auto", 186, 15, 24, 10},
              {kIdExtPen, "Pen", 212, 15, 26, 10},
              {kIdExtMsr, "MSR", 186, 26, 24, 10},
              {kIdExtDisable, "Disable", 212, 26, 26, 10}}},
            {"Terminal", 6, 56, 234, 24,
             {{kit::kIdCurrent, "Current", 12, 66, 60, 10}, {kit::kIdAll, "All", 86, 66, 60, 10}}},
        },
        {
            {4, {{kIdPartial, 'P'}, {kIdLocked, 'K'}, {kIdUnlocked, 'N'}}, 'N'},
            {5, {{kIdHigh, '9'}, {kIdMid, '5'}, {kIdLow, '0'}}, '9'},
            {1, {{kIdIntDisable, 'D'}, {kIdIntMsr, 'M'}, {kIdIntBarCode, 'B'}}, 'B'},
            {0, {{kIdExtDisable, 'D'}, {kIdExtMsr, 'M'}, {kIdExtAuto, 'A'}, {kIdExtPen, 'P'}}, 'A'},
        },
        {{2, 'N'}, {3, 'N'}},
        86,
    };
    return layout;
}

}  // namespace kv480
