// "Polling..." (dialog 125): polls the terminals on the ticks of its timer 100, one address per
// tick, writing every record to the open poll data file and showing it in list 1016. Returns
// 2 (Cancel) when stopped, 3005 when the terminals stayed silent for eight passes in a row.
#pragma once

#include "core/config_block.h"
#include "ops/poll.h"
#include "poll_job.h"
#include "tarvex.h"
#include "ui/dialog.h"

#include <QTimer>

#include <atomic>
#include <deque>
#include <mutex>

namespace ui {
class LineList;
}

namespace host {

class PollingDialog : public ui::Dialog {
    Q_OBJECT
public:
    enum : int { IdAddress = 3001, IdFile = 3002, IdStop = 3004, IdEnded = 3005, IdRecords = 1016 };
    static constexpr int kTimerId = 100;
    static constexpr int kTickMs = 100;
    static constexpr int kRecordLines = 256;

    // currentLetter: the first character of the selected terminal-list line, polled alone
    // when the job says current only.
    PollingDialog(QWidget* parent, TarvexContext* ctx, PollJob& job,
                  const core::LocationRecord& location, char currentLetter);
    ~PollingDialog() override;

    void command(int id) override;

    ui::LineList* records() const { return records_; }
    QTimer& timer() { return timer_; }
    const ops::PollPasses& passes() const { return passes_; }

    // The list line of a record: its letter, ":", a blank and the record's bytes, one
    // character each.
    static QString RecordLine(char letter, const std::uint8_t* bytes, std::size_t length);

    // The record lines that came since the list was last painted: the drain adds them on the
    // line worker, the window's timer shows them at its steady pace while the drain runs (and
    // once more when it is over). Only the last kRecordLines of them can stay in the list, so
    // only those are kept: a drain of thousands of records does not pay for lines that the
    // list would drop at once.
    class PendingLines {
    public:
        void add(QString line);
        // Adds them to list as the record list adds lines, oldest first, and forgets them.
        void showIn(ui::LineList* list);
        int size() const;

    private:
        mutable std::mutex mutex_;
        std::deque<QString> lines_;
    };

protected:
    void firstPaint() override;
    // The frame's close (the close box, Alt+F4) is "Stop", during a drain as well.
    void closeBox() override { command(IdStop); }
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void tick();
    void finish(int result);

    TarvexContext* ctx_;
    PollJob& job_;
    const core::LocationRecord& location_;
    ops::PollPasses passes_;
    ui::LineList* records_ = nullptr;
    QTimer timer_;
    QTimer shower_;
    bool started_ = false;
    bool busy_ = false;
    bool finished_ = false;
    std::atomic<bool> stopAsked_{false};  // "Stop" while a drain runs
    PendingLines pending_;
};

}  // namespace host
