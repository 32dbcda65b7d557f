/*
 * Describes the KV480's settings dialog as data, tying each choice to a byte of the settings
 * record. The result is built on the first call and shared by later ones.
 */
#include "kv480_record.h"

namespace kv480 {

// External scan is byte 0 and internal scan byte 1, the reverse of the KV450. Choosing Partial
// Locked, Low, internal MSR and external Pen gives "PMNNP0", with bytes 2 and 3 fixed at "N". The
// last letter of each byte's row agrees with kInitialSettings at that position, so a changed
// default belongs in both places.
const kit::DeviceDialogLayout& ConfigLayout() {
    static const kit::DeviceDialogLayout layout{
        246,
        106,
        {
            {"Keyboard", 6, 4, 64, 48,
             {{kIdUnlocked, "Unlocked      ", 10, 15, 58, 10},
              {kIdLocked, "Locked        ", 10, 26, 58, 10},
              {kIdPartial, "Partial Locked", 10, 37, 58, 10}}},
            {"Speaker", 73, 4, 32, 48,
             {{kIdLow, "Low", 77, 15, 27, 10}, {kIdMid, "Mid", 77, 26, 27, 10}, {kIdHigh, "Hi ", 77, 37, 27, 10}}},
            {"Int. Scan", 108, 4, 47, 48,
             {{kIdIntBarCode, "BarCode", 112, 15, 42, 10},
              {kIdIntMsr, "MSR", 112, 26, 42, 10},
              {kIdIntDisable, "Disable", 112, 37, 42, 10}}},
            // Two columns: Auto and MSR on the left, Pen and Disable on the right.
            {"Ext. Scan", 158, 4, 82, 48,
             {{kIdExtAuto, "Auto", 162, 15, 36, 10},
              {kIdExtPen, "Pen", 199, 15, 39, 10},
              {kIdExtMsr, "MSR", 162, 26, 36, 10},
              {kIdExtDisable, "Disable", 199, 26, 39, 10}}},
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
