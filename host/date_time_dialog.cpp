/*
 * Asks for a date and time in six one-line lists and works out the clock to send from the answer.
 * The lists open on the PC's clock, and the lines then selected are kept in shown_. On OK, a list
 * still at its remembered line is marked as following the clock, and ClockAtSend later replaces
 * those fields with the time of sending. Month and year changes refit the day list, with
 * adjusting_ holding this back while the dialog sets the lists itself.
 */
#include "date_time_dialog.h"

#include "string_table.h"
#include "ui/line_list.h"
#include "ui/paint_helpers.h"
#include "ui/window_routines.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QWheelEvent>

#include <algorithm>

namespace host {

namespace {

// The order is shared: position k here is also position k in shown_, follows_ and the index array
// of OK, and ClockAtSend reads the flags by the same numbers (0 hour, 3 month, 5 year). Reordering
// one means reordering all.
constexpr int kValueLists[] = {DateTimeDialog::kIdHour,  DateTimeDialog::kIdMinute,
                               DateTimeDialog::kIdSecond, DateTimeDialog::kIdMonth,
                               DateTimeDialog::kIdDay,   DateTimeDialog::kIdYear};

QString TwoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// A value list shows one entry, so the entry it shows must be the one OK takes: the wheel steps
// the selection as the arrow keys do, instead of scrolling past it.
class ClockValueList : public ui::LineList {
public:
    explicit ClockValueList(QWidget* parent) : ui::LineList(parent) {}

protected:
    // Wheel movement is collected until it makes a full step of 120, which also suits devices that
    // report small amounts: three events of 50 give 150, one step, with 30 kept for the next.
    // Division and remainder both round toward zero, so turning back works alike. A positive delta
    // moves to an earlier line, and the ends do not wrap.
    void wheelEvent(QWheelEvent* e) override {
        wheel_ += e->angleDelta().y();
        const int steps = wheel_ / 120;
        wheel_ %= 120;
        // Accepted even when no step results, so the event does not go on to the parent widget.
        e->accept();
        if (steps == 0 || count() == 0) return;
        const int from = std::max(selectedLine(), 0);
        setSelectedLine(std::clamp(from - steps, 0, count() - 1));
    }

private:
    int wheel_ = 0;
};

}  // namespace

// The selected line is highlighted only while its list has the focus; otherwise six highlighted
// fields would hide which one the keys act on. Colours come from the active group, so they stay
// the same when the window is inactive.
void drawClockValueLine(QPainter& p, const ui::LineDrawItem& item) {
    const bool hot = item.selected && item.list->hasFocus();
    const QPalette& pal = item.list->palette();
    p.fillRect(item.rect, pal.color(QPalette::Active, hot ? QPalette::Highlight : QPalette::Base));
    const QColor text = pal.color(QPalette::Active, hot ? QPalette::HighlightedText : QPalette::Text);
    p.setPen(text);
    ui::drawLineText(p, item.rect, item.text, Qt::AlignHCenter);
    if (item.focus) ui::drawFocusRect(p, item.rect, text);
}

DateTimeDialog::DateTimeDialog(QWidget* parent, ops::ClockSetting& setting, bool terminalSelected,
                               PcClock pcClock)
    : ui::Dialog(parent), setting_(setting), pcClock_(std::move(pcClock)) {
    // A caller may supply its own clock; without one the system clock is used.
    if (!pcClock_) pcClock_ = [] { return QDateTime::currentDateTime(); };
    setWindowTitle(QStringLiteral("Set Date & Time..."));
    setFixedSizeDlu(176, 84);

    addGroup(QStringLiteral("Date and Time"), 6, 4, 100, 52);
    struct Place { int id, x, y, cx; const char* name; };
    const Place places[] = {
        {kIdHour, 14, 18, 20, "Hour"},    {kIdMinute, 40, 18, 20, "Minute"}, {kIdSecond, 66, 18, 20, "Second"},
        {kIdMonth, 14, 36, 24, "Month"},  {kIdDay, 44, 36, 18, "Day"},       {kIdYear, 68, 36, 28, "Year"},
    };
    for (const Place& pl : places) {
        auto* l = new ClockValueList(this);
        addControl(l, pl.id, pl.x, pl.y, pl.cx, 12);
        l->setAccessibleName(QString::fromLatin1(pl.name));
        l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        l->setDrawFunction(drawClockValueLine);
        l->setLineHeight(l->clientHeight());  // one entry fills the list
    }
    const struct { const char* text; int x, y; } separators[] = {
        {":", 35, 20}, {":", 61, 20}, {"/", 39, 38}, {"/", 63, 38}};
    for (const auto& s : separators)
        addLabel(0, QString::fromLatin1(s.text), s.x, s.y, 4, 8)->setAlignment(Qt::AlignCenter);

    addGroup(QStringLiteral("Terminal"), 112, 4, 58, 52);
    QRadioButton* current = addRadio(kIdCurrent, QStringLiteral("Current"), 120, 18, 44, 10);
    QRadioButton* all = addRadio(kIdAll, QStringLiteral("All"), 120, 34, 44, 10);

    QPushButton* ok = addButton(ui::IdOk, QStringLiteral("OK"), 6, 64, 50, 14);
    addButton(ui::IdCancel, QStringLiteral("Cancel"), 62, 64, 50, 14);
    addButton(kIdDefault, QStringLiteral("Default"), 120, 64, 50, 14);
    ok->setDefault(true);

    // The lists are filled before the signals are connected, so filling cannot start a day
    // adjustment, and before selectPcClock, which needs the lines to exist.
    fillLists();
    for (int id : {kIdYear, kIdMonth})
        connect(valueList(id)->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this] { dateListChanged(); });
    selectPcClock();

    // With no terminal selected, "Current" has nothing to refer to, so it is disabled and "All" is
    // checked whatever the setting says.
    current->setEnabled(terminalSelected);
    if (terminalSelected && setting_.currentOnly)
        current->setChecked(true);
    else
        all->setChecked(true);
    adjustDayList();
    ok->setFocus();
    ui::CentreInWorkArea(this);
}

ui::LineList* DateTimeDialog::valueList(int id) const { return controlAs<ui::LineList>(id); }

void DateTimeDialog::fillLists() {
    const auto fill = [this](int id, int first, int count, int width) {
        ui::LineList* l = valueList(id);
        for (int i = 0; i < count; ++i) l->addLine(QStringLiteral("%1").arg(first + i, width, 10, QLatin1Char('0')));
    };
    fill(kIdHour, 0, 24, 2);
    fill(kIdMinute, 0, 60, 2);
    fill(kIdSecond, 0, 60, 2);
    // The twelve month names are read as consecutive string numbers starting at kStrJan.
    for (int m = 0; m < 12; ++m) valueList(kIdMonth)->addLine(HostText(kStrJan + m));
    fill(kIdDay, 1, 31, 2);
    // Both end years are included, hence the + 1.
    fill(kIdYear, ops::kFirstClockYear, ops::kLastClockYear - ops::kFirstClockYear + 1, 4);
}

void DateTimeDialog::selectPcClock() {
    const QDateTime now = pcClock_();
    const QDate date = now.date();
    const QTime time = now.time();
    // The month and year first, so the day list holds the PC's day before it is selected.
    adjusting_ = true;
    valueList(kIdHour)->setSelectedLine(time.hour());
    valueList(kIdMinute)->setSelectedLine(time.minute());
    valueList(kIdSecond)->setSelectedLine(time.second());
    valueList(kIdMonth)->setSelectedLine(date.month() - 1);
    // A PC year outside the supported range shows as the nearest supported one, keeping the line
    // number within the list.
    const int year = std::clamp(date.year(), ops::kFirstClockYear, ops::kLastClockYear);
    valueList(kIdYear)->setSelectedLine(year - ops::kFirstClockYear);
    adjusting_ = false;
    adjustDayList();
    valueList(kIdDay)->setSelectedLine(date.day() - 1);
    // Taken last, once every list has settled; OK compares against these lines to tell which
    // fields the user changed.
    for (int k = 0; k < 6; ++k) shown_[k] = valueList(kValueLists[k])->selectedLine();
}

void DateTimeDialog::dateListChanged() {
    if (!adjusting_) adjustDayList();
}

void DateTimeDialog::adjustDayList() {
    const int month = valueList(kIdMonth)->selectedLine() + 1;
    const int year = ops::kFirstClockYear + valueList(kIdYear)->selectedLine();
    const int days = ops::DaysInMonth(year, month);
    if (days == 0) return;  // no month selected: nothing to fit the days to
    adjusting_ = true;
    ui::LineList* dayList = valueList(kIdDay);
    const int n = dayList->count();
    if (n > days) {
        // The selection moves before the removal, so the selected line is never one of those being
        // deleted.
        if (dayList->selectedLine() >= days) dayList->setSelectedLine(days - 1);
        for (int i = n - 1; i >= days; --i) dayList->removeLine(i);
    } else {
        for (int d = n + 1; d <= days; ++d) dayList->addLine(TwoDigits(d));
    }
    adjusting_ = false;
}

void DateTimeDialog::command(int id) {
    switch (id) {
        case kIdDefault: {
            selectPcClock();
            auto* current = controlAs<QRadioButton>(kIdCurrent);
            if (current->isEnabled()) current->setChecked(true);  // the other one unchecks itself
            auto* ok = controlAs<QPushButton>(ui::IdOk);
            ok->setDefault(true);
            ok->setFocus();
            return;
        }
        case ui::IdOk: {
            int index[6];
            // All six lists are checked before setting_ is touched, so an incomplete choice
            // changes nothing in the caller's setting.
            for (int k = 0; k < 6; ++k) {
                index[k] = valueList(kValueLists[k])->selectedLine();
                if (index[k] < 0) return;  // a list without a value: the dialog stays open
            }
            setting_.hour = index[0];
            setting_.minute = index[1];
            setting_.second = index[2];
            setting_.month = index[3] + 1;
            setting_.day = index[4] + 1;
            setting_.year = ops::kFirstClockYear + index[5];
            setting_.currentOnly = controlAs<QRadioButton>(kIdCurrent)->isChecked();
            // Only the final line counts: a field changed and then set back still follows the
            // clock. A day moved by a shorter month differs from its remembered line and so stays
            // as chosen.
            for (int k = 0; k < 6; ++k) follows_[k] = index[k] == shown_[k];
            endDialog(ui::IdOk);
            return;
        }
        case ui::IdCancel:
            endDialog(ui::IdCancel);
            return;
        default:
            return;
    }
}

// The flags are copied out after Cancel as well, so the caller has to look at the result first.
int DateTimeChoice(QWidget* parent, ops::ClockSetting& setting, bool terminalSelected, ClockFollows* follows) {
    DateTimeDialog d(parent, setting, terminalSelected);
    const int result = d.exec();
    if (follows) *follows = d.follows();
    return result;
}

// Fields follow one by one. If all were left alone at 10:59:58 and sending happens at 11:00:01,
// the terminal gets 11:00:01; an hour the user picked stays while minutes and seconds move on.
ops::ClockSetting ClockAtSend(const ops::ClockSetting& chosen, const ClockFollows& follows, const QDateTime& now) {
    ops::ClockSetting c = chosen;
    const QTime t = now.time();
    const QDate d = now.date();
    if (follows[0]) c.hour = t.hour();
    if (follows[1]) c.minute = t.minute();
    if (follows[2]) c.second = t.second();
    if (follows[3]) c.month = d.month();
    if (follows[4]) c.day = d.day();
    if (follows[5]) c.year = std::clamp(d.year(), ops::kFirstClockYear, ops::kLastClockYear);
    // Chosen and current fields can combine into a date that does not exist: April picked while
    // the day follows a clock on the 31st becomes the 30th. The lower bound of 1 keeps the limit
    // from being 0 if the month has no day count.
    c.day = std::min(c.day, std::max(ops::DaysInMonth(c.year, c.month), 1));
    return c;
}

}  // namespace host
