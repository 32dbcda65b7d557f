#include "modem_dialog.h"

#include "ui/line_call.h"

#include "ops/line_open.h"
#include "ui/line_list.h"
#include "ui/list_routines.h"
#include "ui/window_routines.h"

#include <QTimer>

#include <string>

namespace host {

namespace {

// The link library's display target: each line of the modem dialogue goes into the list and is
// painted at once, since the modem call holds the thread until it returns.
void TARVEX_CALL AddModemLine(void* target, const char* text) {
    auto* list = static_cast<ui::LineList*>(target);
    if (!list || !text) return;
    // The modem calls run off the window's thread; the lines are shown on it, in their order.
    const QString line = QString::fromLatin1(text);
    ui::OnWindowThread(list, [list, line] {
        ui::AddListLine(list, line, 0, true);
        list->viewport()->repaint();
    });
}

}  // namespace

ModemDialog::ModemDialog(Mode mode, TarvexContext& link, const core::LocationRecord& location,
                         QWidget* parent, Pauses pauses)
    : ui::Dialog(parent), mode_(mode), link_(link), location_(location), pauses_(pauses) {
    setWindowTitle(QStringLiteral("Modem..."));
    // No buttons and no close box: the dialog ends when the modem calls do.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSizeDlu(200, 120);
    addGroup(QStringLiteral("Command && Response..."), 6, 4, 188, 110);
    ui::LineList* list = addList(kIdDialogue, 12, 16, 176, 92);
    list->setSelectable(false);
    list->setAccessibleName(QStringLiteral("Command and response"));
    ui::FitListItemHeight(list);
    ui::CentreInWorkArea(this);
}

void ModemDialog::firstPaint() { postCommand(kCmdStart); }

void ModemDialog::command(int id) {
    // The pauses keep the window painted: nothing else can reach it meanwhile (no buttons, no
    // close box, Enter and Escape do nothing, the owner waits behind it).
    if (id == kCmdStart && !started_) {
        started_ = true;
        QTimer::singleShot(pauses_.startMs, this, [this] { run(); });
    }
}

void ModemDialog::run() {
    TarvexDisplay display{&AddModemLine, controlAs<ui::LineList>(kIdDialogue)};
    const int r = ui::RunLineCall([&] {
        return mode_ == Mode::Dial ? ops::DialModem(link_, location_, &display)
                                   : ops::HangUpModem(link_, location_, &display);
    });
    if (r == 0) {
        endDialog(ui::IdCancel);
        return;
    }
    QTimer::singleShot(pauses_.doneMs, this, [this] { endDialog(ui::IdOk); });
}

int RunModemDialog(QWidget* owner, ModemDialog::Mode mode, TarvexContext& link,
                   const core::LocationRecord& location, ModemDialog::Pauses pauses) {
    ModemDialog d(mode, link, location, owner, pauses);
    return d.exec();
}

}  // namespace host
