// "Set date and time...": the dialog by itself with a fixed PC clock, and the whole command from
// the Command list against a simulated line.
#include "commands_fixture.h"

#include "date_time_dialog.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTime>
#include <QWheelEvent>

using host::DateTimeDialog;
using tarvex::sim::Model;

namespace {

// Builds the texts a day list should hold, in base ten and padded with a zero to two digits:
// Days(3) gives "01", "02", "03". Comparing the whole list tests the count, the order and the
// padding at once.
QStringList Days(int count) {
    QStringList out;
    for (int d = 1; d <= count; ++d) out << QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'));
    return out;
}

// The dialog on a PC clock of 31 March 2004, 13:45:30.
class DateTimeDialogTest : public ::testing::Test {
protected:
    // The clock is a function that gives the same time at each call, so no expected value depends
    // on when the test runs. The dialog works on the fixture's setting itself, not on a copy, so
    // what a test changes there before opening again reaches the next dialog.
    void open(bool terminalSelected = true) {
        dialog = std::make_unique<DateTimeDialog>(nullptr, setting, terminalSelected, [] {
            return QDateTime(QDate(2004, 3, 31), QTime(13, 45, 30));
        });
    }
    ui::LineList* list(int id) { return dialog->valueList(id); }
    void choose(int year, int month) {
        list(DateTimeDialog::kIdYear)->setSelectedLine(year - 1900);
        list(DateTimeDialog::kIdMonth)->setSelectedLine(month - 1);
    }
    QString selected(int id) { return list(id)->text(list(id)->selectedLine()); }
    QRadioButton* radio(int id) { return dialog->controlAs<QRadioButton>(id); }

    // Declared before the dialog and so destroyed after it, because the dialog writes its result
    // here on OK.
    ops::ClockSetting setting;
    std::unique_ptr<DateTimeDialog> dialog;
};

}  // namespace

TEST_F(DateTimeDialogTest, OpensOnThePcClockWithFullValueLists) {
    open();
    // One row for each list: its length, first and last text, and the text selected for the fixed
    // clock. The 200 years run from 1900 to 1900 + 199 = 2099.
    const struct { int id; int count; const char* first; const char* last; const char* now; } lists[] = {
        {DateTimeDialog::kIdHour, 24, "00", "23", "13"},     {DateTimeDialog::kIdMinute, 60, "00", "59", "45"},
        {DateTimeDialog::kIdSecond, 60, "00", "59", "30"},   {DateTimeDialog::kIdMonth, 12, "Jan", "Dec", "Mar"},
        {DateTimeDialog::kIdDay, 31, "01", "31", "31"},      {DateTimeDialog::kIdYear, 200, "1900", "2099", "2004"},
    };
    for (const auto& l : lists) {
        // This has to end the test on failure, since the last entry is read at count - 1 below and
        // a shorter list has no such line.
        ASSERT_EQ(list(l.id)->count(), l.count) << l.id;
        EXPECT_EQ(list(l.id)->text(0), Q(l.first)) << l.id;
        EXPECT_EQ(list(l.id)->text(l.count - 1), Q(l.last)) << l.id;
        EXPECT_EQ(selected(l.id), Q(l.now)) << l.id;
        EXPECT_EQ(list(l.id)->lineHeight(), list(l.id)->clientHeight()) << l.id;  // one entry shows
    }
    EXPECT_EQ(dialog->windowTitle(), Q("Set Date & Time..."));
    // Current is checked because a new ClockSetting starts with currentOnly set and a terminal is
    // selected; either one missing gives All.
    EXPECT_TRUE(radio(DateTimeDialog::kIdCurrent)->isChecked());
}

TEST_F(DateTimeDialogTest, DayListHoldsTheDaysOfTheChosenMonth) {
    open();
    // The same dialog goes through all the rows, so the day list has to grow as well as shrink:
    // from 28 days in 2099 to 29 in 2000, later from 28 to 30. 1900 is divisible by 100 but not by
    // 400 and has no 29 February, while 2000 has one.
    const struct { int year, month, days; } cases[] = {
        {1900, 2, 28}, {2099, 2, 28}, {2000, 2, 29}, {2004, 2, 29}, {2001, 2, 28},
        {2001, 4, 30}, {2001, 1, 31}, {2001, 11, 30}, {2001, 12, 31},
    };
    for (const auto& c : cases) {
        choose(c.year, c.month);
        EXPECT_EQ(list(DateTimeDialog::kIdDay)->lines(), Days(c.days)) << c.year << "-" << c.month;
    }
}

TEST_F(DateTimeDialogTest, DayBeyondTheMonthMovesToItsLastDay) {
    open();
    choose(2005, 3);
    list(DateTimeDialog::kIdDay)->setSelectedLine(30);
    QTest::keyClick(list(DateTimeDialog::kIdMonth), Qt::Key_Down);  // March to April by keyboard
    EXPECT_EQ(selected(DateTimeDialog::kIdMonth), Q("Apr"));
    EXPECT_EQ(selected(DateTimeDialog::kIdDay), Q("30"));
    EXPECT_EQ(list(DateTimeDialog::kIdDay)->count(), 30);

    // 2005 is not a leap year, so the 30th has to move again, to the 28th.
    list(DateTimeDialog::kIdMonth)->setSelectedLine(1);  // February 2005
    EXPECT_EQ(selected(DateTimeDialog::kIdDay), Q("28"));
    // The day first chosen is not remembered: 31 became 30 and then 28, and a longer month does
    // not bring it back.
    list(DateTimeDialog::kIdMonth)->setSelectedLine(0);  // back to 31 days: the day stays
    EXPECT_EQ(selected(DateTimeDialog::kIdDay), Q("28"));
    EXPECT_EQ(list(DateTimeDialog::kIdDay)->count(), 31);
    QTest::keyClick(list(DateTimeDialog::kIdYear), Qt::Key_Down);  // the year list counts too
    EXPECT_EQ(selected(DateTimeDialog::kIdYear), Q("2006"));
}

TEST_F(DateTimeDialogTest, WheelStepsTheValueItShows) {
    open();
    choose(2005, 3);
    list(DateTimeDialog::kIdDay)->setSelectedLine(30);
    ui::LineList* month = list(DateTimeDialog::kIdMonth);
    // Sends a wheel turn as the mouse would. An angle of 120 is one notch and a negative one turns
    // down. The event goes to the viewport, the part of a scrolling widget that receives the
    // wheel.
    const auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(5, 5), month->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(month->viewport(), &e);
    };
    wheel(-120);  // one notch down: the next month
    EXPECT_EQ(selected(DateTimeDialog::kIdMonth), Q("Apr"));
    // Only one entry is visible, so the top line must be the selected one; otherwise the dialog
    // would show one month and set another.
    EXPECT_EQ(month->topLine(), month->selectedLine());
    // The wheel has to run the same day adjustment as the keyboard: the 31st of March becomes the
    // 30th of April.
    EXPECT_EQ(selected(DateTimeDialog::kIdDay), Q("30"));
    wheel(240);  // two notches up, bounded by the first entry
    EXPECT_EQ(selected(DateTimeDialog::kIdMonth), Q("Feb"));
    wheel(360);
    EXPECT_EQ(selected(DateTimeDialog::kIdMonth), Q("Jan"));
    EXPECT_EQ(month->topLine(), 0);
}

TEST_F(DateTimeDialogTest, DefaultRestoresThePcClockAndItsDay) {
    open();
    // All, February and another hour are set first so that Default has something to undo in the
    // radio buttons, the day list and the time.
    radio(DateTimeDialog::kIdAll)->click();
    choose(2004, 2);
    ASSERT_EQ(list(DateTimeDialog::kIdDay)->count(), 29);
    list(DateTimeDialog::kIdHour)->setSelectedLine(2);
    // The day list has 29 lines at this point. The 31st can be selected again only once the list
    // has been refilled for March, so the order of the steps behind Default matters.
    dialog->command(DateTimeDialog::kIdDefault);
    EXPECT_EQ(list(DateTimeDialog::kIdDay)->lines(), Days(31));
    EXPECT_EQ(selected(DateTimeDialog::kIdDay), Q("31"));
    EXPECT_EQ(selected(DateTimeDialog::kIdMonth), Q("Mar"));
    EXPECT_EQ(selected(DateTimeDialog::kIdHour), Q("13"));
    EXPECT_TRUE(radio(DateTimeDialog::kIdCurrent)->isChecked());
    EXPECT_FALSE(radio(DateTimeDialog::kIdAll)->isChecked());
    // Control 1 is OK. Default also hands it the focus and the default button state, so that Enter
    // accepts the restored values.
    auto* ok = dialog->controlAs<QPushButton>(1);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(dialog->focusWidget(), ok);
}

TEST_F(DateTimeDialogTest, WithoutTerminalSelectionOnlyAllCanBeChosen) {
    // The setting still asks for the current terminal here, but with none selected the dialog has
    // to override it.
    open(false);
    EXPECT_FALSE(radio(DateTimeDialog::kIdCurrent)->isEnabled());
    EXPECT_TRUE(radio(DateTimeDialog::kIdAll)->isChecked());
    // Default normally goes back to Current; with that button disabled it must stay on All.
    dialog->command(DateTimeDialog::kIdDefault);
    EXPECT_TRUE(radio(DateTimeDialog::kIdAll)->isChecked());

    setting.currentOnly = false;  // with a selection, the flag chooses
    open(true);
    EXPECT_TRUE(radio(DateTimeDialog::kIdAll)->isChecked());
}

TEST_F(DateTimeDialogTest, OkTakesTheIndicesCancelChangesNothing) {
    open();
    // A copy is needed because the dialog holds the setting itself; comparing the setting with
    // itself would prove nothing.
    const ops::ClockSetting before = setting;
    // Command 2 is Cancel, and the dialog's result is the number of the command that closed it.
    dialog->command(2);
    EXPECT_EQ(dialog->result(), 2);
    EXPECT_EQ(setting.year, before.year);
    EXPECT_EQ(setting.hour, before.hour);

    // A new dialog starts from the fixed clock again, so the hour 13 and the minute 45, not
    // touched below, are part of the expected text.
    open();
    choose(2099, 12);
    list(DateTimeDialog::kIdDay)->setSelectedLine(30);
    list(DateTimeDialog::kIdSecond)->setSelectedLine(59);
    radio(DateTimeDialog::kIdAll)->click();
    dialog->command(1);
    EXPECT_EQ(dialog->result(), 1);
    EXPECT_EQ(ops::ClockTextOf(setting), "20991231134559");
    EXPECT_FALSE(setting.currentOnly);
}

// ---- the command from the main window ----

namespace {

// A choice that is the value the dialog opened on counts as left alone: that field follows the
// PC's clock as each terminal is set. The choices of NewYear2006 are 0 for the time, which the
// dialog shows at second 0 (and at minute or hour 0): opened away from the turn of a minute,
// no field left alone that way can change while the terminals are set, and each gets the same.
void AwayFromTheTurnOfAMinute() {
    while (QTime::currentTime().second() < 2 || QTime::currentTime().second() > 56) QTest::qWait(50);
}

// Sets 1 January 2006, midnight, chooses Current or All and presses OK.
testsupport::ModalScript::Handler NewYear2006(bool all) {
    // The handler runs later, when the dialog is open, so it keeps its own copy of the flag.
    return [all](QWidget* w) {
        auto* d = qobject_cast<DateTimeDialog*>(w);
        ASSERT_NE(d, nullptr);
        d->valueList(DateTimeDialog::kIdYear)->setSelectedLine(2006 - 1900);
        for (int id : {DateTimeDialog::kIdMonth, DateTimeDialog::kIdDay, DateTimeDialog::kIdHour,
                       DateTimeDialog::kIdMinute, DateTimeDialog::kIdSecond})
            d->valueList(id)->setSelectedLine(0);
        // The button is clicked in both cases, so the result does not depend on the choice the
        // dialog opened with.
        d->controlAs<QRadioButton>(all ? DateTimeDialog::kIdAll : DateTimeDialog::kIdCurrent)->click();
        testsupport::findButton(w, Q("OK"))->click();
    };
}

}  // namespace

class ClockCommand : public CommandsWindow {
protected:
    // The Command list with the focus and its entry selected.
    void focusCommandList() {
        window->activateWindow();
        // A widget gets the keyboard focus only in an active window, and the window system
        // activates it with some delay, so setFocus has to wait for it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->commandList()->setFocus();
        window->commandList()->setSelectedLine(0);
        ASSERT_TRUE(testsupport::waitFor([&] { return window->commandList()->hasFocus(); }, 2000));
    }
};

TEST_F(ClockCommand, EnterInTheCommandListSetsTheCurrentTerminal) {
    line.add('A', Model::KV450);
    line.add('C', Model::KV480);
    connect("AC");
    // The prefix of a terminal's header line: the address, a colon and a backslash, then a
    // carriage return where a file line has its name.
    select(Q("A:\\\r"));
    focusCommandList();
    // Taken just before the command, so that the lines written while connecting and refreshing are
    // left out of the comparison.
    const int mark = history().size();
    testsupport::ModalScript script;
    // The handler has to be in place before the key press, because that press opens the dialog
    // which the handler operates.
    script.run(Q("Set Date & Time..."), NewYear2006(false));
    AwayFromTheTurnOfAMinute();
    QTest::keyClick(window->commandList(), Qt::Key_Return);
    ASSERT_TRUE(script.finish());

    // C is in use too but gets nothing, since Current was chosen. The [14] is the length of the
    // clock text, and the 'k' follows the terminal's yes.
    EXPECT_EQ(requests(), (std::vector<std::string>{"A 'M' [14] 20060101000000", "A 'k'"}));
    EXPECT_EQ(historySince(mark), (QStringList{Q("SSet date and time... of A"), Q("R<ACK>")}));
    // Compared without the seconds, so a terminal clock that has moved on a little since it was
    // set still matches.
    line.inspect('A', [](const tarvex::sim::Terminal& t) { EXPECT_EQ(t.clock().substr(0, 12), "200601010000"); });
}

TEST_F(ClockCommand, DoubleClickWithAllSetsEveryEnabledTerminalAndTheChoiceStays) {
    line.add('A', Model::KV450);
    line.add('0', Model::HN700);
    line.add('C', Model::KV480);
    // The line was filled in the order A, 0, C and the location names C0A; the requests below come
    // as A, C, 0, the order of the address index, with letters before digits.
    connect("C0A");
    select(Q("C:\\\r"));
    focusCommandList();
    const int mark = history().size();
    {
        // The block ends the first script before another one is made for the second opening.
        testsupport::ModalScript script;
        script.run(Q("Set Date & Time..."), NewYear2006(true));
        AwayFromTheTurnOfAMinute();
        window->command(host::kIdCommandList);  // the list's double-click
        ASSERT_TRUE(script.finish());
    }
    const std::string m = "'M' [14] 20060101000000";
    EXPECT_EQ(requests(), (std::vector<std::string>{"A " + m, "A 'k'", "C " + m, "C 'k'", "0 " + m, "0 'k'"}));
    EXPECT_EQ(historySince(mark),
              (QStringList{Q("SSet date and time... of A"), Q("R<ACK>"), Q("SSet date and time... of C"),
                           Q("R<ACK>"), Q("SSet date and time... of 0"), Q("R<ACK>")}));

    testsupport::ModalScript again;
    again.run(Q("Set Date & Time..."), [](QWidget* w) {
        auto* d = qobject_cast<DateTimeDialog*>(w);
        ASSERT_NE(d, nullptr);
        // Only the choice between Current and All survives from the last OK; the date does not.
        EXPECT_TRUE(d->controlAs<QRadioButton>(DateTimeDialog::kIdAll)->isChecked());
        const QDate today = QDate::currentDate();  // it opens on the PC's clock, not the last one
        ui::LineList* year = d->valueList(DateTimeDialog::kIdYear);
        EXPECT_EQ(year->text(year->selectedLine()), QString::number(today.year()));
        testsupport::findButton(w, Q("Cancel"))->click();
    });
    // The command acts only while the list has the focus, and the first dialog has been open since
    // it was last set.
    focusCommandList();
    window->command(host::kIdCommandList);
    ASSERT_TRUE(again.finish());
    EXPECT_TRUE(requests().empty());
}

TEST_F(ClockCommand, CommandListActsOnlyConnectedWithTheFocusAndAnEntry) {
    line.add('A', Model::KV450);
    connect("A");
    select(Q("A:\\\r"));
    focusCommandList();
    // A script without handlers counts a dialog that opens as unexpected. Each step below lacks
    // just one condition, and the one before is restored first, so a missing check cannot hide
    // behind another.
    testsupport::ModalScript none;
    window->commandList()->setSelectedLine(-1);
    window->command(host::kCmdRunCommand);  // no entry selected
    window->commandList()->setSelectedLine(0);
    window->terminalList()->setFocus();
    window->command(host::kCmdRunCommand);  // the focus is elsewhere
    window->command(ui::IdOk);              // Enter elsewhere
    window->commandList()->setFocus();
    window->SetConnectedState(false);
    window->command(host::kCmdRunCommand);  // not connected
    EXPECT_EQ(none.unexpected(), 0);
    EXPECT_TRUE(requests().empty());
}

// The fields the user left alone follow the PC's clock up to the moment each terminal is set.
TEST(ClockAtSend, FieldsLeftAloneTakeTheClockOfNow) {
    ops::ClockSetting chosen;
    // Each field differs from the same field of now, so a value taken from the wrong side shows in
    // the text.
    chosen.year = 2006, chosen.month = 2, chosen.day = 1, chosen.hour = 7, chosen.minute = 8, chosen.second = 9;
    const QDateTime now(QDate(2024, 3, 31), QTime(12, 34, 56));
    struct Case {
        const char* what;
        host::ClockFollows follows;  // hour, minute, second, month, day, year
        const char* sent;
    };
    // In the last row only February is chosen. Year and day come from 31 March 2024, and as
    // February 2024 has 29 days, the 31st is cut to the 29th instead of running over into March.
    const Case cases[] = {
        {"all left alone", {true, true, true, true, true, true}, "20240331123456"},
        {"all chosen", {false, false, false, false, false, false}, "20060201070809"},
        {"only the year chosen", {true, true, true, true, true, false}, "20060331123456"},
        {"a date chosen, the time left", {true, true, true, false, false, false}, "20060201123456"},
        {"February chosen, the 31st left: its last day", {true, true, true, false, true, true}, "20240229123456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ops::ClockTextOf(host::ClockAtSend(chosen, c.follows, now)), c.sent);
    }
}

TEST_F(ClockCommand, FieldsLeftAloneAreSentAsThePcClockWhenTheTerminalIsSet) {
    line.add('A', Model::KV450);
    line.add('C', Model::KV480);
    connect("AC");
    select(Q("A:\\\r"));
    QDateTime pressed;
    testsupport::ModalScript script;
    script.run(Q("Set Date & Time..."), [&pressed](QWidget* w) {
        auto* d = qobject_cast<DateTimeDialog*>(w);
        ASSERT_NE(d, nullptr);
        // All makes the command set both terminals, so that the clock is checked for each of them.
        d->controlAs<QRadioButton>(DateTimeDialog::kIdAll)->click();
        // Long enough for the second the dialog opened on to be over.
        QTest::qWait(1100);
        pressed = QDateTime::currentDateTime();
        testsupport::findButton(w, Q("OK"))->click();
    });
    // This command opens the dialog directly, so the Command list needs neither the focus nor a
    // selected entry.
    window->command(host::kCmdSetDateTime);
    ASSERT_TRUE(script.finish());
    const std::vector<std::string> sent = requests();
    // Two terminals with a clock request and an acknowledgement each; the clock requests are at 0
    // and 2.
    ASSERT_EQ(sent.size(), 4u);
    // Without this, OK pressed at 12:00:00.700 would seem later than a clock sent as 120000 in the
    // same second.
    const QDateTime from = pressed.addMSecs(-pressed.time().msec());  // the clock text has whole seconds
    for (int i : {0, 2}) {
        // The clock text is the last 14 characters of the request.
        const QDateTime clock = QDateTime::fromString(QString::fromStdString(sent[size_t(i)].substr(sent[size_t(i)].size() - 14)),
                                                      QStringLiteral("yyyyMMddHHmmss"));
        ASSERT_TRUE(clock.isValid()) << sent[size_t(i)];
        // The time the dialog opened on is at least one whole second older, so a clock kept from
        // then would fail here.
        EXPECT_GE(clock, from) << sent[size_t(i)];
        EXPECT_LE(clock, QDateTime::currentDateTime()) << sent[size_t(i)];
    }
}
