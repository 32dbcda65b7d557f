#include "polling_dialog.h"

#include "string_table.h"
#include "ui/exchange_lines.h"
#include "ui/line_call.h"
#include "ui/line_list.h"
#include "ui/list_routines.h"
#include "ui/message_box.h"
#include "ui/window_routines.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace host {

namespace {

ops::PollPasses RangeOf(const PollJob& job, char currentLetter) {
    if (!job.currentOnly) return ops::PollPasses::All();
    // -1 for a character that is no address: nothing is polled, the passes still run.
    return ops::PollPasses::Only(core::AddressIndexChecked(currentLetter));
}

}  // namespace

QString PollingDialog::RecordLine(char letter, const std::uint8_t* bytes, std::size_t length) {
    QString line = QString(QLatin1Char(letter)) + QStringLiteral(": ");
    line += QString::fromLatin1(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length));
    return line;
}

void PollingDialog::PendingLines::add(QString line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (static_cast<int>(lines_.size()) == kRecordLines) lines_.pop_front();
    lines_.push_back(std::move(line));
}

int PollingDialog::PendingLines::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(lines_.size());
}

void PollingDialog::PendingLines::showIn(ui::LineList* list) {
    std::deque<QString> taken;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        taken.swap(lines_);
    }
    if (taken.empty()) return;
    if (taken.size() > 1) {
        // All but the newest line in one go, keeping the list's limit; the newest then comes
        // through AddListLine, which scrolls it into view as each added line would be.
        QStringList kept = list->lines();
        for (std::size_t i = 0; i + 1 < taken.size(); ++i) kept << taken[i];
        if (kept.size() > kRecordLines) kept.remove(0, kept.size() - kRecordLines);
        list->setLines(kept);
    }
    ui::AddListLine(list, taken.back(), kRecordLines, true);
}

PollingDialog::PollingDialog(QWidget* parent, TarvexContext* ctx, PollJob& job,
                             const core::LocationRecord& location, char currentLetter)
    : ui::Dialog(parent), ctx_(ctx), job_(job), location_(location),
      passes_(RangeOf(job, currentLetter)) {
    setWindowTitle(QStringLiteral("Polling..."));
    // No close box: polling ends by "Stop" or by silence.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSizeDlu(260, 172);
    addLabel(0, QStringLiteral("From"), 8, 8, 24, 9);
    addLabel(0, QStringLiteral("To"), 8, 21, 24, 9);
    addLabel(IdAddress, QString(), 34, 8, 218, 9);
    QLabel* file = addLabel(IdFile, QString(), 34, 21, 218, 9);

    records_ = addList(IdRecords, 8, 34, 244, 112);
    records_->setAccessibleName(QStringLiteral("Records"));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    records_->setFont(fixed);
    const QFontMetrics fm(fixed);
    records_->setLineHeight(fm.height() + fm.leading());
    records_->setHorizontalExtent(128 * fm.averageCharWidth());
    // Whole lines only: the list gives up the part of a line at its bottom.
    const int spare = records_->clientHeight() % records_->lineHeight();
    if (spare != 0) records_->resize(records_->width(), records_->height() - spare);

    auto* stop = addButton(IdStop, QStringLiteral("Stop"), 108, 152, 44, 14);
    stop->setDefault(true);
    ui::TakesInputDuringLineCalls(stop);
    ui::CloseBoxActsDuringLineCalls(this);

    ui::CentreInWorkArea(this);
    stop->setFocus();
    // A long path keeps its beginning and its file name; the whole text stays at hand.
    file->setText(file->fontMetrics().elidedText(job_.fileName, Qt::ElideMiddle, file->width()));
    file->setToolTip(job_.fileName);
    file->setAccessibleName(job_.fileName);

    timer_.setObjectName(QStringLiteral("timer100"));
    timer_.setInterval(kTickMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_.start();
    // The records of a drain in progress, shown at a steady pace: a timer of their own, since
    // the tick's timer waits for its own tick (the drain) before it fires again.
    shower_.setInterval(kTickMs);
    connect(&shower_, &QTimer::timeout, this, [this] { pending_.showIn(records_); });
    shower_.start();
    if (QWidget* main = ui::MainWindow(); main && main != this) main->showMinimized();
}

void PollingDialog::showEvent(QShowEvent* e) {
    ui::Dialog::showEvent(e);
    // The main window has just gone down: this window takes the foreground.
    raise();
    activateWindow();
}

PollingDialog::~PollingDialog() {
    timer_.stop();
    ui::RestoreMainWindow();
}

void PollingDialog::firstPaint() { started_ = true; }

void PollingDialog::keyPressEvent(QKeyEvent* e) {
    // Enter presses the default button, "Stop"; Escape stays ignored.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        command(IdStop);
        return;
    }
    ui::Dialog::keyPressEvent(e);
}

void PollingDialog::command(int id) {
    if (finished_) return;
    switch (id) {
        case IdStop:
            // During a drain the stop is only marked; the tick ends the window once the drain
            // has stopped before its next request.
            if (busy_ && !stopAsked_.load()) {
                stopAsked_ = true;
                return;
            }
            finish(ui::IdCancel);
            return;
        case IdEnded:
            finish(IdEnded);
            return;
        default:
            return;  // OK and Cancel are ignored: Escape does not close the window
    }
}

void PollingDialog::finish(int result) {
    finished_ = true;
    timer_.stop();
    shower_.stop();
    endDialog(result);
    ui::RestoreMainWindow();
}

void PollingDialog::tick() {
    if (!started_ || busy_ || finished_) return;
    busy_ = true;
    auto* address = controlAs<QLabel>(IdAddress);
    char polled = 0;
    // The drain runs off the window's thread: the window paints meanwhile and takes "Stop",
    // which the drain sees before its next request.
    const ops::PollStep step = ui::RunLineCall([&] {
        return ops::PollTick(
            passes_, ctx_, location_.addressFlags, *job_.sink,
            [&](char letter) {
                polled = letter;
                ui::OnWindowThread(address, [address, letter] { address->setText(QString(QLatin1Char(letter))); });
            },
            [&](const std::uint8_t* bytes, std::size_t length) { pending_.add(RecordLine(polled, bytes, length)); },
            ops::Pause::AsLineAsks, &stopAsked_);
    });
    pending_.showIn(records_);
    if (job_.note) {
        if (!step.drain.warning.empty()) job_.note(QString::fromStdString(step.drain.warning));
        if (step.drain.end == ops::DrainEnd::Confused)
            job_.note(QString::fromLatin1("%1: %2").arg(QLatin1Char(polled)).arg(QString::fromLatin1(ops::kConfusedText)));
        if (step.drain.end == ops::DrainEnd::FileHeld) job_.note(QString::fromStdString(step.drain.error));
    }
    if (stopAsked_) {
        // The stopped drain's last lines are painted before the window goes.
        records_->viewport()->repaint();
        finish(ui::IdCancel);
        return;
    }
    if (step.ended()) {
        // The busy flag stays set: no tick runs again before the window closes.
        postCommand(IdEnded);
        return;
    }
    if (step.drain.end == ops::DrainEnd::WriteFailed || step.drain.end == ops::DrainEnd::FileHeld) {
        ui::MessageBox(this, HostText(kStrFileWrite), HostText(kStrError), ui::Buttons::Ok,
                       ui::Icon::Question);
        postCommand(IdStop);
    }
    busy_ = false;
}

}  // namespace host
