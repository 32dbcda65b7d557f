/*
 * Searches for the rate a terminal answers at, one trial code per timer tick, and then sends it
 * the location's own parameters. A tick sets the PC side to the trial rate and probes; a failed
 * trial moves on to the next code, and running out of codes ends in Cancel. Line calls leave the
 * window responsive, so inTick_ and skipAsked_ settle what arrives during a trial. finish() and
 * done() both restore the PC side.
 */
#include "auto_baud_dialog.h"

#include "ui/line_call.h"

#include "main_window.h"
#include "ops/auto_rate.h"
#include "ops/parameter_packet.h"
#include "ops/probe.h"
#include "string_table.h"
#include "ui/window_routines.h"

#include <QLabel>
#include <QPushButton>
#include <QThread>

namespace host {

AutoBaudDialog::AutoBaudDialog(MainWindow& window, char letter)
    : ui::Dialog(&window), window_(window), letter_(letter), trial_(ops::kFirstTrialCode) {
    setWindowTitle(QStringLiteral("Auto Baud Rate Setting"));
    setFixedSizeDlu(180, 60);
    addGroup(QStringLiteral("Try"), 6, 4, 120, 50);
    for (int id : {kIdTrying, kIdChangedTo, kIdTarget}) {
        // The three ids are consecutive, so the id gives the row: 3001, 3002 and 3003 land at 16,
        // 28 and 40.
        QLabel* l = addLabel(id, QString(), 12, 16 + 12 * (id - kIdTrying), 108, 10);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    controlAs<QLabel>(kIdChangedTo)->setText(QStringLiteral("be changed to"));
    controlAs<QLabel>(kIdChangedTo)->hide();
    ui::TakesInputDuringLineCalls(addButton(kIdSkip, QStringLiteral("Skip"), 132, 8, 42, 14));

    if (const core::LocationRecord* loc = window_.state.current) {
        ui::RunLineCall([&] {
            Tarvex_SetupEx(&window_.state.link, loc->comm.port, trial_, loc->comm.stopBits, loc->comm.parity);
        });
    }
    ui::CentreInWorkArea(this);

    timer_.setObjectName(QStringLiteral("timer100"));
    timer_.setInterval(kTickMs);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start();
}

void AutoBaudDialog::tick() {
    // The timer keeps firing while a line call runs, and such ticks are dropped here. The paths
    // that finish leave inTick_ set, so a late tick can't start another trial.
    if (inTick_) return;
    inTick_ = true;
    const core::LocationRecord* loc = window_.state.current;
    if (!loc || !ops::IsTrialCode(trial_)) {
        finish(ui::IdCancel);
        return;
    }
    TarvexContext* link = &window_.state.link;
    controlAs<QLabel>(kIdTrying)->setText(BaudText(trial_));
    controlAs<QLabel>(kIdTrying)->repaint();
    // The trial's calls run off the window's thread: a silent rate keeps the window alive and
    // "Skip" is taken (it ends the search once the trial is over).
    const bool switched = ui::RunLineCall([&] {
        Tarvex_SetupEx(link, loc->comm.port, trial_, loc->comm.stopBits, loc->comm.parity);
        // The packet is sent only at a rate where the probe succeeded, and the switch counts only
        // after the terminal's yes, which is then acknowledged.
        if (!ops::ProbeTerminal(link, letter_)) return false;
        uint8_t packet[ops::kLongPacket];
        const int length = ops::BuildParameterPacket(link, letter_, loc->comm, packet);
        if (Tarvex_ESC_C(link, letter_, packet, static_cast<uint8_t>(length)) != TARVEX_YES) return false;
        Tarvex_ACK(link, letter_);
        return true;
    });
    if (switched) {
        controlAs<QLabel>(kIdChangedTo)->show();
        controlAs<QLabel>(kIdTarget)->setText(BaudText(loc->comm.baud));
        repaint();
        const int showMs = window_.timing().autoBaudShowResultMs;
        // The wait runs as a line call too, so the window isn't frozen while the result shows.
        ui::RunLineCall([showMs] { QThread::msleep(static_cast<unsigned long>(showMs)); });
        finish(ui::IdOk);
        return;
    }
    // Looked at after the success branch: a terminal that has just been switched ends in OK even
    // if Skip was pressed meanwhile.
    if (skipAsked_) {
        finish(ui::IdCancel);
        return;
    }
    trial_ = ops::NextTrialCode(trial_);
    inTick_ = false;
}

void AutoBaudDialog::command(int id) {
    if (id != kIdSkip) return;
    // During a trial's calls the skip is marked and taken when they are over.
    if (ui::LineCallInProgress() && inTick_) {
        skipAsked_ = true;
        return;
    }
    finish(ui::IdCancel);
    // Enter and Escape do nothing here.
}

void AutoBaudDialog::finish(int result) {
    restoreLine();
    endDialog(result);
}

// QDialog's own closing paths, such as reject(), come through here without finish(), so the line
// is restored here as well.
void AutoBaudDialog::done(int result) {
    restoreLine();
    ui::Dialog::done(result);
}

void AutoBaudDialog::restoreLine() {
    // Whatever the way out, the PC side goes back to the location's own settings, once.
    timer_.stop();
    if (restored_) return;
    // Set before the call, since events can be handled while it runs and a second way out must not
    // start another restore.
    restored_ = true;
    if (const core::LocationRecord* loc = window_.state.current) {
        ui::RunLineCall([&] {
            Tarvex_SetupEx(&window_.state.link, loc->comm.port, loc->comm.baud, loc->comm.stopBits, loc->comm.parity);
        });
    }
}

int RunAutoBaudDialog(MainWindow& window, char letter) {
    ui::RestoreMainWindow();
    AutoBaudDialog d(window, letter);
    return d.exec();
}

}  // namespace host
