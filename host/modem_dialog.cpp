#include "modem_dialog.h"

#include "ui/line_list.h"
#include "ui/list_routines.h"
#include "ui/window_routines.h"

#include <QTimer>

#include <string>

namespace host {

namespace {

// The link library's display target: each line of the modem dialogue goes into the list and is
// painted at once, since the modem call holds the thread until it returns.
void AddModemLine(void* target, const char* text) {
    auto* list = static_cast<ui::LineList*>(target);
    if (!list || !text) return;
    ui::AddListLine(list, QString::fromLatin1(text), 0, true);
    list->viewport()->repaint();
}

std::string Text(std::string_view s) { return std::string(s); }

}  // namespace

ModemDialog::ModemDialog(Mode mode, TarvexContext& link, const core::LocationRecord& location,
                         QWidget* parent)
    : ui::Dialog(parent), mode_(mode), link_(link), location_(location) {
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
        QTimer::singleShot(kStartPauseMs, this, [this] { run(); });
    }
}

void ModemDialog::run() {
    TarvexDisplay display{&AddModemLine, controlAs<ui::LineList>(kIdDialogue)};
    char reply[512] = {};
    int r = 0;
    if (mode_ == Mode::Dial) {
        const std::string init = Text(core::FieldText(location_.init));
        r = Tarvex_ModemInit(&link_, kInitTimeoutMs, &display, reply, sizeof reply, init.c_str());
        if (r != 0) {
            const std::string dial = Text(core::FieldText(location_.dial));
            const std::string call = Text(core::FieldText(location_.call));
            r = Tarvex_ModemDial(&link_, kDialTimeoutMs, &display, reply, sizeof reply, dial.c_str(),
                                 call.c_str());
        }
    } else {
        const std::string hangup = Text(core::FieldText(location_.hangup));
        r = Tarvex_ModemHangUp(&link_, kHangUpTimeoutMs, &display, reply, sizeof reply,
                               hangup.c_str());
    }
    if (r == 0) {
        endDialog(ui::IdCancel);
        return;
    }
    QTimer::singleShot(kDonePauseMs, this, [this] { endDialog(ui::IdOk); });
}

int RunModemDialog(QWidget* owner, ModemDialog::Mode mode, TarvexContext& link,
                   const core::LocationRecord& location) {
    ModemDialog d(mode, link, location, owner);
    return d.exec();
}

}  // namespace host
