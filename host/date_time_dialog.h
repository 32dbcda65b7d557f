// "Set Date & Time...", dialog 113: a terminal clock picked in six one-line lists (hour, minute,
// second; month, day, year), opened on the PC's clock, and whether it goes to the current
// terminal or to all of them. The day list always holds exactly the days of the chosen month.
#pragma once

#include "ops/terminal_commands.h"
#include "ui/dialog.h"

#include <QDateTime>

class QPainter;

#include <functional>

namespace ui {
class LineList;
struct LineDrawItem;
}

namespace host {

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

private:
    void fillLists();
    void selectPcClock();
    // Trims or extends the day list to the days of the selected month and year.
    void adjustDayList();
    void dateListChanged();

    ops::ClockSetting& setting_;
    PcClock pcClock_;
    bool adjusting_ = false;
};

// Opens dialog 113 on the setting; 1 (OK) with the setting filled in from the lists.
int DateTimeChoice(QWidget* parent, ops::ClockSetting& setting, bool terminalSelected);

// How a value list draws its one line: centred, highlighted only while the list has the focus.
void drawClockValueLine(QPainter& p, const ui::LineDrawItem& item);

}  // namespace host
