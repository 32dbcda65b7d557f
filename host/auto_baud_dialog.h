// "Auto Baud Rate Setting", dialog 127: finds the rate a terminal on a direct line answers at and
// switches it to the location's rate with the terminal parameter packet.
//
// The terminal refresh opens it right after a connect, for a terminal that did not answer:
//
//   if (host::RunAutoBaudDialog(window, letter) == ui::IdOk) ... ask the version again ...
//
// It works on the main window's current location and link context, and always leaves the PC
// side at the location's own settings.
#pragma once

#include "ui/dialog.h"

#include <QTimer>

namespace host {

class MainWindow;

class AutoBaudDialog : public ui::Dialog {
    Q_OBJECT
public:
    enum Id : int { kIdTrying = 3001, kIdChangedTo = 3002, kIdTarget = 3003, kIdSkip = 3004 };
    static constexpr int kTimerId = 100;
    static constexpr int kTickMs = 250;
    static constexpr int kShowResultMs = 2000;

    AutoBaudDialog(MainWindow& window, char letter);

    void command(int id) override;
    void done(int result) override;

    // One tick of the search (timer 100); tests may call it directly.
    void tick();
    char trialCode() const { return trial_; }

private:
    void finish(int result);
    void restoreLine();

    MainWindow& window_;
    char letter_;
    char trial_;
    bool inTick_ = false;
    bool restored_ = false;
    bool skipAsked_ = false;  // "Skip" during a trial
    QTimer timer_;
};

// Opens dialog 127 for the terminal at letter on the main window's current location:
// 1 (OK) when the terminal was switched to the location's rate, 2 (Cancel) otherwise.
int RunAutoBaudDialog(MainWindow& window, char letter);

}  // namespace host
