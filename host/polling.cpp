// "Polling..." (command 1016): the poll data file and the terminals to poll, then the polling
// window until "Stop" or eight silent passes.
#include "core/status.h"
#include "exchange.h"
#include "main_window.h"
#include "ops/local_files.h"
#include "ops/poll_file.h"
#include "ops/poll_file_sink.h"
#include "poll_dialog.h"
#include "poll_job.h"
#include "polling_dialog.h"
#include "string_table.h"
#include "ui/exchange_lines.h"
#include "ui/message_box.h"
#include "ui/window_routines.h"

#include <QObject>

namespace host {

namespace {

// Holds the run's PollJob as a child of the main window.
class PollJobHolder : public QObject {
public:
    explicit PollJobHolder(QObject* parent) : QObject(parent) { setObjectName(kName); }
    static constexpr const char* kName = "pollJob";
    PollJob job;
};

}  // namespace

PollJob& PollJobOf(MainWindow& window) {
    auto* holder = window.findChild<PollJobHolder*>(QString::fromLatin1(PollJobHolder::kName),
                                                    Qt::FindDirectChildrenOnly);
    if (!holder) holder = new PollJobHolder(&window);
    return holder->job;
}

void MainWindow::onPolling() {
    BusyScope busy(state);
    if (!state.current) return;
    QString selected;
    if (GetTerminalSelection(*this, &selected, true) < 0) return;

    PollJob& job = PollJobOf(*this);
    if (job.fileName.isEmpty())
        job.fileName = ui::FromBytes(ops::JoinLocalPath(LocalDirectory(*this), ops::kDefaultPollFileName));

    ui::RestoreMainWindow();
    {
        PollDialog choose(job, GetTerminalSelection(*this, nullptr, false) >= 0, this);
        if (choose.exec() != ui::IdOk) return;
    }

    ops::PollFile file;
    if (!file.open(ui::ToBytes(job.fileName), job.append)) {
        ui::RestoreMainWindow();
        ui::MessageBox(this, HostText(kStrFileCreate), HostText(kStrError), ui::Buttons::Ok,
                       ui::Icon::Question);
        return;
    }
    RecordHistory(HostText(kStrPolling), std::nullopt, 0);
    ops::PollFileSink sink(file, ops::ThisProcess("TarvexApp", std::string(core::FieldText(state.current->name))));
    job.sink = &sink;
    job.note = [this](const QString& text) { RecordInfo(text); };

    ui::RestoreMainWindow();
    int result;
    {
        // Without an owner: the main window is minimised while polling runs, and a window
        // owned by it would go down with it.
        PollingDialog polling(nullptr, &state.link, job, *state.current, selected.at(0).toLatin1());
        result = polling.exec();
    }
    const bool closed = file.close();
    job.sink = nullptr;
    job.note = nullptr;
    if (!closed) RecordInfo(QString::fromLatin1("File write: ") + job.fileName);
    // Stopped by the user, or ended by itself after the silent passes.
    RecordHistory(std::nullopt,
                  result == ui::IdCancel ? HostText(kStrStopped)
                                         : QString::fromLatin1(core::StatusText(TARVEX_TIMEOUT)),
                  0);
}

}  // namespace host
