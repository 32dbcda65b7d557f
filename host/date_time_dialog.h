// "Set Date & Time...", dialog 113: a terminal clock picked in six one-line lists (hour, minute,
// second; month, day, year), opened on the PC's clock, and whether it goes to the current
// terminal or to all of them. The day list always holds exactly the days of the chosen month.
#pragma once

#include "ops/terminal_commands.h"
#include "ui/dialog.h"

#include <QDateTime>

class QPainter;

#include <array>
#include <functional>

namespace ui {
class LineList;
struct LineDrawItem;
}

namespace host {

// Which fields of the clock (hour, minute, second, month, day, year, in that order) the user
// left at the PC's clock: those are sent as the PC's clock at the moment each terminal is set.
using ClockFollows = std::array<bool, 6>;

// The clock to send now: the chosen fields, and the PC's for the fields that follow it (a day
// the chosen month does not have becomes its last day).
ops::ClockSetting ClockAtSend(const ops::ClockSetting& chosen, const ClockFollows& follows, const QDateTime& now);

class DateTimeDialog : public ui::Dialog {
    Q_OBJECT
public:
    enum Id : int {
        kIdHour = 3000, kIdMinute = 3001, kIdSecond = 3002, kIdYear = 3003, kIdMonth = 3004,
        kIdDay = 3005, kIdCurrent = 2000, kIdAll = 2001, kIdDefault = 2002,
    };
    // The PC's local clock; tests give a fixed one.
    using PcClock = std::function<QDateTime()>;

    // terminalSelected: the terminal list has a selection, so "Current" can be chosen.
    DateTimeDialog(QWidget* parent, ops::ClockSetting& setting, bool terminalSelected,
                   PcClock pcClock = {});

    void command(int id) override;

    ui::LineList* valueList(int id) const;
    // After OK: the fields still at the PC's clock as the dialog showed it.
    const ClockFollows& follows() const { return follows_; }

private:
    void fillLists();
    void selectPcClock();
    // Trims or extends the day list to the days of the selected month and year.
    void adjustDayList();
    void dateListChanged();

    ops::ClockSetting& setting_;
    PcClock pcClock_;
    bool adjusting_ = false;
    std::array<int, 6> shown_{};  // the entries the PC's clock selected, in the order above
    ClockFollows follows_{};
};

// Opens dialog 113 on the setting; 1 (OK) with the setting filled in from the lists.
// follows (may be null) gets the fields left at the PC's clock.
int DateTimeChoice(QWidget* parent, ops::ClockSetting& setting, bool terminalSelected,
                   ClockFollows* follows = nullptr);

// How a value list draws its one line: centred, highlighted only while the list has the focus.
void drawClockValueLine(QPainter& p, const ui::LineDrawItem& item);

}  // namespace host
