/*
 * Shows the speaker digit and the terminal choice as two radio groups and writes them back on OK.
 * The constructor adds the buttons, then makes the groups, then checks the buttons that match the
 * settings. Default changes only the buttons, and Cancel leaves the settings as they were. The
 * settings are held by reference and must outlive the dialog.
 */
#include "config_dialog.h"

#include "kit/list_kit.h"

#include <QPushButton>
#include <QRadioButton>

namespace kv410 {

ConfigDialog::ConfigDialog(DeviceSettings& settings, QWidget* parent)
    : ui::Dialog(parent), settings_(settings) {
    setWindowTitle(QStringLiteral("Config Device..."));
    setFixedSizeDlu(148, 118);

    addGroup(QStringLiteral("Speaker"), 6, 4, 136, 60);
    static const char* const left[] = {"7-Lo", "6", "5", "4"};
    static const char* const right[] = {"3", "2", "1", "0-Hi"};
    for (int r = 0; r < 4; ++r) {
        // Ids fall as the rows go down: row 1 gets 3006 for "6" on the left and 3002 for "2" on
        // the right.
        addRadio(kIdSpeaker0 + 7 - r, QString::fromLatin1(left[r]), 16, 16 + 11 * r, 50, 10);
        addRadio(kIdSpeaker0 + 3 - r, QString::fromLatin1(right[r]), 80, 16 + 11 * r, 50, 10);
    }
    addGroup(QStringLiteral("Terminal"), 6, 68, 136, 26);
    addRadio(kIdCurrent, QStringLiteral("Current"), 16, 79, 50, 10);
    addRadio(kIdAll, QStringLiteral("All"), 80, 79, 50, 10);

    QPushButton* ok = addButton(ui::IdOk, QStringLiteral("OK"), 6, 100, 42, 14);
    addButton(ui::IdCancel, QStringLiteral("Cancel"), 53, 100, 42, 14);
    addButton(kIdDefault, QStringLiteral("Default"), 100, 100, 42, 14);
    ok->setDefault(true);

    // RadioGroup looks its buttons up by id, so they must have been added by now.
    speaker_ = std::make_unique<kit::RadioGroup>(
        this, std::initializer_list<int>{3000, 3001, 3002, 3003, 3004, 3005, 3006, 3007});
    terminal_ = std::make_unique<kit::RadioGroup>(this, std::initializer_list<int>{kIdCurrent, kIdAll});
    // SpeakerDigit() gives 0 to 7, so the id is that of one of the eight buttons.
    speaker_->check(kIdSpeaker0 + SpeakerDigit(settings_));
    terminal_->check(settings_.currentOnly ? kIdCurrent : kIdAll);

    ok->setFocus();
    kit::CentreInWorkArea(this);
}

void ConfigDialog::command(int id) {
    switch (id) {
        case ui::IdOk: {
            // Stays 0, the loudest, if no button is checked.
            int digit = 0;
            for (int d = 0; d < 8; ++d) {
                if (speaker_->isChecked(kIdSpeaker0 + d)) {
                    digit = d;
                    break;
                }
            }
            SetSpeaker(settings_, digit);
            settings_.currentOnly = terminal_->isChecked(kIdCurrent) ? 1 : 0;
            endDialog(ui::IdOk);
            break;
        }
        case ui::IdCancel:
            endDialog(ui::IdCancel);
            break;
        case kIdDefault: {
            speaker_->check(kIdSpeaker0);
            auto* current = controlAs<QRadioButton>(kIdCurrent);
            // When Current is disabled, Default resets the speaker and leaves the terminal choice
            // alone.
            if (current && current->isEnabled()) terminal_->check(kIdCurrent);
            kit::RestoreDefaultButton(this);
            break;
        }
        default:
            break;
    }
}

}  // namespace kv410
