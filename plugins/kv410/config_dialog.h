// Dialog 103 "Config Device..." of the KV410: the speaker level and which terminals get it.
#pragma once

#include "kit/radio_group.h"
#include "kv410_record.h"
#include "ui/dialog.h"

#include <memory>

namespace kv410 {

enum ConfigDialogId : int {
    kIdSpeaker0 = 3000,  // "0-Hi"; 3000 + digit up to 3007 "7-Lo"
    kIdCurrent = 2000,
    kIdAll = 2001,
    kIdDefault = 2002,
};

class ConfigDialog : public ui::Dialog {
    Q_OBJECT
public:
    // Edits settings; it is written only on OK.
    ConfigDialog(DeviceSettings& settings, QWidget* parent = nullptr);
    void command(int id) override;

private:
    DeviceSettings& settings_;
    std::unique_ptr<kit::RadioGroup> speaker_;
    std::unique_ptr<kit::RadioGroup> terminal_;
};

}  // namespace kv410
