// A device dialog ("Config Device...") whose record bytes are each chosen by a group of radio
// buttons, with the "Terminal" group (2000 "Current", 2001 "All") for the current-only flag and
// the buttons OK, Cancel and "Default" (2002). The model gives the layout and the byte rules.
//
// Opening: a byte outside its set becomes its fallback, then every button is set explicitly
// from the bytes and the flag; the focus goes to OK and the dialog centres itself.
// OK: each byte from the first checked button in order of precedence (the fallback when none
// is), the fixed bytes written, the flag from "Current". "Default": each group shows its
// fallback, "Current" is checked when it is enabled, and OK is the default button again.
#pragma once

#include "kit/radio_group.h"
#include "kit/radio_record.h"
#include "ui/dialog.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kit {

inline constexpr int kIdCurrent = 2000;
inline constexpr int kIdAll = 2001;
inline constexpr int kIdDefault = 2002;

struct RadioButtonPlace {
    int id;
    const char* text;
    int x, y, cx, cy;  // dialog units
};
struct RadioGroupPlace {
    const char* title;
    int x, y, cx, cy;
    std::vector<RadioButtonPlace> buttons;
};
struct FixedByte {
    int offset;
    std::uint8_t value;
};

struct DeviceDialogLayout {
    int cx, cy;                            // dialog size
    std::vector<RadioGroupPlace> groups;   // the "Terminal" group among them
    std::vector<RadioByte> bytes;          // which group sets which byte
    std::vector<FixedByte> fixed;          // written on OK
    int buttonsY;                          // OK, Cancel and "Default" in one row
};

class DeviceDialog : public ui::Dialog {
    Q_OBJECT
public:
    // record and currentOnly are written only on OK.
    DeviceDialog(const DeviceDialogLayout& layout, std::uint8_t* record, std::int32_t& currentOnly,
                 QWidget* parent = nullptr);
    void command(int id) override;

private:
    RadioGroup* groupOf(int id) const;

    DeviceDialogLayout layout_;
    std::uint8_t* record_;
    std::int32_t& currentOnly_;
    std::vector<std::unique_ptr<RadioGroup>> groups_;
    std::unique_ptr<RadioGroup> terminal_;
};

}  // namespace kit
