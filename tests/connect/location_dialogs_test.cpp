// The location table edited through the dialogs, as a user would: Connect (109), Location (120),
// Addresses (122), Communication settings (121) and Choose Directory (105).
#include "addresses_dialog.h"
#include "comm_dialog.h"
#include "connect_dialog.h"
#include "core/config_file.h"
#include "location_dialog.h"
#include "modal_script.h"
#include "screenshot.h"
#include "test_folder.h"
#include "ui/choose_directory_dialog.h"
#include "ui/line_list.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace host;
using testsupport::ModalScript;

namespace {

QString Q(const char* s) { return QString::fromLatin1(s); }

// The static_cast is unchecked: dialog must be a ui::Dialog, so message boxes go through
// testsupport::findButton instead. A control of another class than T comes back as null, which
// Click and Type do not test for.
template <class T>
T* Ctl(QWidget* dialog, int id) {
    return qobject_cast<T*>(static_cast<ui::Dialog*>(dialog)->control(id));
}
// QAbstractButton::click() does nothing on a disabled button, so a click that must take effect
// needs its control enabled first.
void Click(QWidget* dialog, int id) { Ctl<QAbstractButton>(dialog, id)->click(); }
// Replaces the whole content, and works on hidden or disabled fields too, since no key events are
// involved. The text is read as Latin-1, so other characters need setText directly.
void Type(QWidget* dialog, int id, const char* text) { Ctl<QLineEdit>(dialog, id)->setText(Q(text)); }
// Runs f from the dialog's own event loop, after the script's handler has returned: a handler
// that opens a further modal window must not wait inside itself for it.
void Later(QWidget* dialog, std::function<void()> f) { QTimer::singleShot(0, dialog, std::move(f)); }

// Holds a location table in memory that the dialogs edit in place. A slot counts as free while its
// name is empty, which is what the tests rely on when they look up "".
class LocationTable : public ::testing::Test {
protected:
    // A named location in the next free slot.
    int add(const char* name, uint8_t type = core::kTypeDirect) {
        const int i = core::NewLocation(config, "/tmp/");
        EXPECT_GE(i, 0);
        // The name is what occupies the slot. With an empty name the slot stays free, and the next
        // call may get the same one.
        core::SetFieldText(config.locations[i].name, name);
        config.locations[i].type = type;
        return i;
    }
    QStringList names(ConnectDialog& d) { return d.locations()->lines(); }

    core::ConfigBlock config{};
};

TEST_F(LocationTable, ConnectDialogListsNamesSortedAndSelectsTheCurrentOne) {
    add("west");
    add("East");
    const int north = add("north");
    add("");  // a free slot is no location
    // Slots 0, 1 and 2 hold "west", "East" and "north", while the sorted list shows them in rows
    // 2, 0 and 1. The current slot 2 must therefore appear as row 1: a row is not a slot index.
    config.currentIndex = north;
    ConnectDialog d(config);
    EXPECT_EQ(d.windowTitle(), "Connect...");
    EXPECT_EQ(names(d), (QStringList{"East", "north", "west"}));
    EXPECT_EQ(d.locations()->selectedLine(), 1);
    EXPECT_EQ(d.focusWidget(), d.control(ui::IdOk));

    d.locations()->setSelectedLine(2);
    d.command(ui::IdOk);
    EXPECT_EQ(d.result(), ui::IdOk);
    EXPECT_EQ(config.currentIndex, 0);  // "west" lives in slot 0
}

TEST_F(LocationTable, NewWithATakenNameAsksAgainAndCaseMakesNamesDifferent) {
    add("A1");
    ConnectDialog d(config);
    ModalScript script;
    // The steps are answered in this order: the first dialog, the refusal, then the dialog once
    // more. All are queued before the command, which blocks until the last window is closed.
    script.run("Location...", [](QWidget* w) {
            Type(w, LocationDialog::kIdName, "A1");
            Type(w, LocationDialog::kIdIpAddress, "10.0.0.9");  // typed before the refusal
            Click(w, ui::IdOk);
        })
        .run("Name...", [](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), "Name exists already, use another name, Please!");
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            testsupport::findButton(w, "OK")->click();
        })
        .run("Location...", [](QWidget* w) {
            // Everything entered so far is still there.
            EXPECT_EQ(Ctl<QLineEdit>(w, LocationDialog::kIdName)->text(), "A1");
            EXPECT_EQ(Ctl<QLineEdit>(w, LocationDialog::kIdIpAddress)->text(), "10.0.0.9");
            // Differs from the taken name in case only, and is accepted: the check for taken names
            // compares exactly.
            Type(w, LocationDialog::kIdName, "a1");
            Click(w, ui::IdOk);
        });
    d.command(ConnectDialog::kIdNew);
    EXPECT_TRUE(script.finish());
    EXPECT_EQ(core::FindLocationByName(config, "A1"), 0);
    EXPECT_EQ(core::FindLocationByName(config, "a1"), 1);
    EXPECT_EQ(core::FieldText(config.locations[1].ipAddress), "10.0.0.9");
    EXPECT_EQ(names(d), (QStringList{"A1", "a1"}));
    // The new location is selected in its sorted place, row 1 behind "A1".
    EXPECT_EQ(d.locations()->selectedLine(), 1);

    // The initial selection for "a1" is whichever entry the sorted list shows first.
    config.currentIndex = 1;
    // Slot 1 holds "a1", which is listed in row 1, yet row 0 is selected. The search for the
    // initial row does not tell the two spellings apart, unlike the check for taken names.
    ConnectDialog again(config);
    EXPECT_EQ(again.locations()->selectedLine(), 0);
}

TEST_F(LocationTable, CancelOfANewLocationLeavesItsSlotFree) {
    ConnectDialog d(config);
    ModalScript script;
    script.run("Location...", [](QWidget* w) {
            Type(w, LocationDialog::kIdName, "Depot");
            Later(w, [w] {
                // Each of the first two clicks blocks until the script has closed the dialog it
                // opened, so Cancel comes last, after both sub-dialogs were confirmed.
                Click(w, LocationDialog::kIdAddresses);
                Click(w, LocationDialog::kIdComm);
                Click(w, ui::IdCancel);
            });
        })
        .run("Addr...", [](QWidget* w) {
            // OK in this dialog writes the flags straight into the slot's record, without waiting
            // for the Location dialog's own OK.
            Click(w, AddressesDialog::kIdAll);
            Click(w, ui::IdOk);
        })
        .press("Config Commiunation...", "OK");
    d.command(ConnectDialog::kIdNew);
    EXPECT_TRUE(script.finish());
    // Looking up the empty name gives the first free slot.
    EXPECT_EQ(core::FindLocationByName(config, ""), 0);  // the slot is free again
    EXPECT_EQ(core::FindLocationByName(config, "Depot"), -1);
    EXPECT_EQ(config.locations[0].addressFlags[31], 1);  // though its addresses were filled
    EXPECT_TRUE(names(d).isEmpty());
}

// Every change the user confirms reaches the file at once, so that a crash later loses none of
// them: a new location, an edit, a delete and the choice of the current one.
TEST_F(LocationTable, EachConfirmedChangeIsWrittenToTheFileAtOnce) {
    // The process id keeps test runs that go on at the same time from sharing a file.
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("tarvex-saved-" + std::to_string(core::ProcessId()) + ".cfg")).string();
    // A file left by an earlier run could otherwise satisfy the checks in place of this run's
    // writes.
    std::filesystem::remove(file);
    int writes = 0;
    // The dialog calls this after each confirmed change. Counting the calls shows a missing write
    // as well as a superfluous one.
    ConnectDialog d(config, nullptr, [&] {
        ++writes;
        ASSERT_TRUE(core::WriteConfiguration(config, file));
    });
    // Reads into a block of its own, so the checks see what is on the disk and not the table in
    // memory.
    const auto onFile = [&] {
        core::ConfigBlock read{};
        EXPECT_TRUE(core::ReadConfiguration(read, file));
        return read;
    };

    ModalScript script;
    script.run("Location...", [](QWidget* w) {
        Type(w, LocationDialog::kIdName, "Quay");
        Type(w, LocationDialog::kIdIpAddress, "10.0.0.7");
        Click(w, ui::IdOk);
    });
    d.command(ConnectDialog::kIdNew);
    ASSERT_TRUE(script.finish());
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(core::FindLocationByName(onFile(), "Quay"), 0);

    // The same script is used again: finish() has confirmed the earlier step, and the new one is
    // added before the next command.
    script.run("Location...", [](QWidget* w) {
        Type(w, LocationDialog::kIdIpAddress, "10.0.0.8");
        Click(w, ui::IdOk);
    });
    d.command(ConnectDialog::kIdEdit);
    ASSERT_TRUE(script.finish());
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(core::FieldText(onFile().locations[0].ipAddress), "10.0.0.8");

    // OK confirms the choice of the current location, which is a change of its own and so makes
    // the third write.
    d.command(ui::IdOk);
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(onFile().currentIndex, 0);

    ConnectDialog again(config, nullptr, [&] {
        ++writes;
        ASSERT_TRUE(core::WriteConfiguration(config, file));
    });
    // A delete is written at once, without waiting for OK, so the Cancel that follows has nothing
    // to take back.
    again.command(ConnectDialog::kIdDelete);
    EXPECT_EQ(writes, 4);
    EXPECT_EQ(core::FindLocationByName(onFile(), "Quay"), -1);
    again.command(ui::IdCancel);  // nothing confirmed: no write
    EXPECT_EQ(writes, 4);
    std::filesystem::remove(file);
}

TEST_F(LocationTable, NewDoesNothingWhenEverySlotIsNamed) {
    // The names are "0" to "31". The temporary QByteArray lives until add returns, which keeps the
    // pointer from constData() valid for the call.
    for (int i = 0; i < core::kLocationCount; ++i) add(QByteArray::number(i).constData());
    ConnectDialog d(config);
    // A script without steps serves as a watch: a modal window that opened would be counted as
    // unexpected. The wait below gives such a window time to appear.
    ModalScript none;
    d.command(ConnectDialog::kIdNew);
    QTest::qWait(50);
    EXPECT_EQ(none.unexpected(), 0);
    EXPECT_EQ(names(d).size(), 32);
}

TEST_F(LocationTable, DeletingTheCurrentLocationLeavesNoCurrentIndex) {
    add("Alpha");
    const int beta = add("Beta");
    add("Gamma");
    config.currentIndex = beta;
    // Set only so that the check after the delete can show that the rest of the record stays as it
    // was.
    config.locations[beta].addressFlags[3] = 1;
    {
        ConnectDialog d(config);
        ModalScript none;  // no question before deleting
        ASSERT_EQ(d.locations()->selectedLine(), 1);
        d.command(ConnectDialog::kIdDelete);
        EXPECT_EQ(config.currentIndex, -1);
        EXPECT_EQ(core::FindLocationByName(config, ""), beta);
        EXPECT_EQ(config.locations[beta].addressFlags[3], 1);  // only the name went
        EXPECT_EQ(names(d), (QStringList{"Alpha", "Gamma"}));
        // The list is now "Alpha", "Gamma", and row 1 stays selected, so the next delete removes
        // "Gamma" and the selection moves back to row 0.
        EXPECT_EQ(d.locations()->selectedLine(), 1);  // the entry at the same place
        d.command(ConnectDialog::kIdDelete);
        EXPECT_EQ(d.locations()->selectedLine(), 0);  // the last entry was removed: the new last
        d.command(ui::IdCancel);
        EXPECT_EQ(d.result(), ui::IdCancel);
    }
    // Cancel does not bring the old index back, as the deletes were final when they were made.
    EXPECT_EQ(config.currentIndex, -1);
    // New locations can take over freed slots. Had the index stayed at 1, a newcomer in that slot
    // would look like the user's choice; with -1 the dialog selects the first row.
    add("Delta");
    add("Beta");
    ConnectDialog again(config);
    EXPECT_EQ(again.locations()->selectedLine(), 0);
    EXPECT_EQ(again.locations()->text(0), "Alpha");
}

TEST_F(LocationTable, EditLocksTheNameAndCancelKeepsWhatTheSubDialogsChanged) {
    const int i = add("Plant", core::kTypeTcpIp);
    core::SetFieldText(config.locations[i].ipAddress, "10.1.1.1");
    ConnectDialog d(config);
    ModalScript script;
    script.run("Location...", [](QWidget* w) {
            // The name field is locked while editing, so an existing location cannot be renamed
            // here.
            EXPECT_FALSE(Ctl<QLineEdit>(w, LocationDialog::kIdName)->isEnabled());
            Type(w, LocationDialog::kIdIpAddress, "10.2.2.2");
            Click(w, LocationDialog::kIdDirect);  // the type changes too, until Cancel
            Later(w, [w] {
                Click(w, LocationDialog::kIdComm);
                Click(w, ui::IdCancel);
            });
        })
        .run("Config Commiunation...", [](QWidget* w) {
            // Row 0 stands for code '2', so row 6 gives '2' + 6 = '8', the code expected in the
            // record below.
            Ctl<QComboBox>(w, CommDialog::kIdBaud)->setCurrentIndex(6);  // 19200 bit/s
            Click(w, CommDialog::kIdEvenParity);
            Click(w, ui::IdOk);
        });
    d.command(ConnectDialog::kIdEdit);
    EXPECT_TRUE(script.finish());
    const core::LocationRecord& r = config.locations[i];
    // Edit marks the name as locked in the record itself, and Cancel leaves that mark.
    EXPECT_EQ(r.nameLock, 1);
    // Address and type live in the controls until the Location dialog's OK, so Cancel drops them.
    // The rate and parity were stored by the sub-dialog's own OK and stay.
    EXPECT_EQ(core::FieldText(r.ipAddress), "10.1.1.1");
    EXPECT_EQ(r.type, core::kTypeTcpIp);
    EXPECT_EQ(r.comm.baud, '8');
    EXPECT_EQ(r.comm.parity, 'E');
}

// The Location dialog on its own record.
class LocationDialogTest : public LocationTable {
protected:
    void SetUp() override { index = add("Site"); }
    // Gives the record inside the table, not a copy. A dialog built on it edits the live record,
    // and the checks afterwards read what it stored.
    core::LocationRecord& rec() { return config.locations[index]; }
    int index = -1;
};

TEST_F(LocationDialogTest, TimeoutThreeShowsAsZeroThreeAndTwoScrollStepsStoreFive) {
    // The field holds text. Seconds 1 to 5 are rows 0 to 4, so "3" opens on row 2, two steps lead
    // to row 4, and OK stores "5" without the leading zero that is shown.
    core::SetFieldText(rec().timeout, "3");
    rec().type = core::kTypeTcpIp;
    core::SetFieldText(rec().ipAddress, "127.0.0.1");
    LocationDialog d(rec());
    d.show();
    ui::LineList* t = d.timeoutList();
    EXPECT_EQ(t->count(), 5);
    // With a single visible line, the top line is the chosen value.
    EXPECT_EQ(t->visibleLines(), 1);
    EXPECT_EQ(t->topLine(), 2);
    EXPECT_EQ(t->accessibleText(t->text(t->topLine())), "03 seconds");
    for (int step = 0; step < 2; ++step) t->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(t->accessibleText(t->text(t->topLine())), "05 seconds");
    d.command(ui::IdOk);
    EXPECT_EQ(d.result(), ui::IdOk);
    EXPECT_EQ(core::FieldText(rec().timeout), "5");
}

// A character that a single-byte field cannot keep is refused with a message that names it;
// nothing is stored as "?", so "Łódź line" and "Śódź line" never become one name.
TEST_F(LocationDialogTest, ACharacterTheFieldCannotKeepIsRefusedByName) {
    struct Case {
        int field;
        const char16_t* typed;
        const char* caption;
        const char* named;
    };
    // Each case gives the field, the text typed, the caption of the message and the part it must
    // contain. The last character takes two UTF-16 units, and the message must name it as the one
    // code point U+1F600.
    const Case cases[] = {
        {LocationDialog::kIdName, u"\u0141\u00F3d\u017A line", "Name", "\"\u0141\" (U+0141)"},
        {LocationDialog::kIdDial, u"ATDT\u2013", "Dial", "\"\u2013\" (U+2013)"},
        {LocationDialog::kIdHangup, u"ATH\U0001F600", "Hangup", "(U+1F600)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // A copy of the whole record, compared byte by byte after the refusal to show that no
        // field was stored.
        const core::LocationRecord before = rec();
        LocationDialog d(rec());
        d.show();
        // The dial and hangup texts belong to the modem type. All the modem fields are then
        // filled, so that the one bad character is the only reason for a refusal.
        Click(&d, LocationDialog::kIdModem);
        for (int id : {LocationDialog::kIdCall, LocationDialog::kIdInit, LocationDialog::kIdDial,
                       LocationDialog::kIdHangup})
            Type(&d, id, "AT");
        Ctl<QLineEdit>(&d, c.field)->setText(QString::fromUtf16(c.typed));
        QString text;
        ModalScript script;
        script.run(Q(c.caption), [&text, &c](QWidget* w) {
            text = qobject_cast<QMessageBox*>(w)->text();
            if (c.field == LocationDialog::kIdName)
                w->grab().save(testsupport::ScreenshotPath(Q("location-name-refused.png")));
            testsupport::findButton(w, "OK")->click();
        });
        d.command(ui::IdOk);
        EXPECT_TRUE(script.finish());
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.named))) << text.toStdString();
        EXPECT_TRUE(d.isVisible());  // the dialog stays for the user to mend it
        EXPECT_EQ(std::memcmp(&before, &rec(), sizeof before), 0);
        // The focus goes to the field that was refused, so the user can correct it right away.
        EXPECT_EQ(d.focusWidget(), Ctl<QLineEdit>(&d, c.field));
    }
    // Letters of the single-byte set are kept as they are.
    LocationDialog d(rec());
    d.show();
    Type(&d, LocationDialog::kIdName, "");
    Ctl<QLineEdit>(&d, LocationDialog::kIdName)->setText(QStringLiteral("M\u00FCnster"));
    d.command(ui::IdOk);
    EXPECT_EQ(d.result(), ui::IdOk);
    // The u with diaeresis is the single byte FC in Latin-1. The hex escape ends before the "n",
    // which is no hex digit.
    EXPECT_EQ(core::FieldText(rec().name), "M\xFCnster");
}

TEST_F(LocationDialogTest, AnUnreadableTimeoutIsRepairedToOne) {
    core::SetFieldText(rec().timeout, "x");
    LocationDialog d(rec());
    // The repair is written to the record when the dialog is built, before any OK.
    EXPECT_EQ(core::FieldText(rec().timeout), "1");
    EXPECT_EQ(d.timeoutList()->topLine(), 0);
}

TEST_F(LocationDialogTest, AutoRateIsStoredFromTheDisabledCheckBox) {
    LocationDialog d(rec());
    d.show();
    auto* autoRate = Ctl<QCheckBox>(&d, LocationDialog::kIdAutoRate);
    EXPECT_TRUE(autoRate->isEnabled());
    // The box must be ticked while the direct type still has it enabled, as a click after the
    // change to modem would do nothing.
    autoRate->click();
    Click(&d, LocationDialog::kIdModem);
    EXPECT_FALSE(autoRate->isEnabled());
    EXPECT_TRUE(autoRate->isChecked());
    // OK refuses a modem location without a call text.
    Type(&d, LocationDialog::kIdCall, "5551234");
    d.command(ui::IdOk);
    EXPECT_EQ(d.result(), ui::IdOk);
    EXPECT_EQ(rec().type, core::kTypeModem);
    // The disabled box keeps its tick, and OK stores it although the modem type does not offer the
    // choice.
    EXPECT_EQ(rec().autoRate, 1);
    EXPECT_EQ(core::FieldText(rec().call), "5551234");
}

TEST_F(LocationDialogTest, ShowTypeControlsShowsOneGroupAtATime) {
    LocationDialog d(rec());
    d.show();
    // The order of the cases matters: type 7 changes nothing, so its row repeats what type 1
    // before it left behind.
    struct Case {
        int type;
        bool modem, ip, autoRate, comm;
    } cases[] = {{2, true, false, false, true}, {3, false, true, false, false},
                 {1, false, false, true, true}, {7, false, false, true, true}};  // 7: unchanged
    for (const Case& c : cases) {
        d.ShowTypeControls(c.type);
        // The loops rely on the ids of each group being consecutive, from its first label to its
        // last field.
        for (int id = LocationDialog::kIdCallLabel; id <= LocationDialog::kIdHangup; ++id)
            EXPECT_EQ(d.control(id)->isVisible(), c.modem) << c.type << " " << id;
        for (int id = LocationDialog::kIdIpLabel; id <= LocationDialog::kIdTimeout; ++id)
            EXPECT_EQ(d.control(id)->isVisible(), c.ip) << c.type << " " << id;
        EXPECT_EQ(d.control(LocationDialog::kIdAutoRate)->isEnabled(), c.autoRate) << c.type;
        EXPECT_EQ(d.control(LocationDialog::kIdComm)->isEnabled(), c.comm) << c.type;
    }
}

TEST_F(LocationDialogTest, OkRefusesIncompleteInput) {
    struct Case {
        const char* what;
        int typeButton;
        const char* name;
        int emptied;  // a field left empty
    } cases[] = {
        {"no name", LocationDialog::kIdDirect, "", 0},
        {"modem without call", LocationDialog::kIdModem, "M", LocationDialog::kIdCall},
        {"modem without hangup", LocationDialog::kIdModem, "M", LocationDialog::kIdHangup},
        {"TCP/IP without address", LocationDialog::kIdTcpIp, "T", LocationDialog::kIdIpAddress},
        {"TCP/IP without port", LocationDialog::kIdTcpIp, "T", LocationDialog::kIdPort},
    };
    for (const Case& c : cases) {
        // Taken anew for every case, before the dialog is opened, to show that a refused OK stores
        // nothing, not even the fields that were valid.
        core::LocationRecord before = rec();
        LocationDialog d(rec());
        d.show();
        Type(&d, LocationDialog::kIdName, c.name);
        // Call and address are filled for every case and the field under test is emptied
        // afterwards, so each refusal has a single cause. An emptied of 0 means that the name
        // alone is at fault.
        Type(&d, LocationDialog::kIdCall, "1");
        Type(&d, LocationDialog::kIdIpAddress, "h");
        if (c.emptied) Type(&d, c.emptied, "");
        Click(&d, c.typeButton);
        d.command(ui::IdOk);
        EXPECT_TRUE(d.isVisible()) << c.what;
        EXPECT_EQ(std::memcmp(&before, &rec(), sizeof before), 0) << c.what;
    }
    // A type that matches no button leaves none chosen, and OK has to refuse that too.
    rec().type = 9;  // no type button on
    LocationDialog d(rec());
    d.show();
    d.command(ui::IdOk);
    EXPECT_TRUE(d.isVisible());
}

TEST_F(LocationDialogTest, AddressesStoreTheSelectionAndRefuseNone) {
    AddressesDialog d(rec().addressFlags);
    d.show();
    auto* list = Ctl<ui::LineList>(&d, AddressesDialog::kIdList);
    ASSERT_EQ(list->count(), 32);
    // Rows are flag indices, and row 25 is the address "0", not a letter.
    EXPECT_EQ(list->text(25), "0");
    EXPECT_TRUE(list->selectionModel()->isRowSelected(0, {}));
    // With nothing selected OK is refused, and the flag of row 0 that was set before stays in the
    // record.
    Click(&d, AddressesDialog::kIdClear);
    d.command(ui::IdOk);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(rec().addressFlags[0], 1);
    // Select adds the row to the selection without clearing it, so rows 1 and 31 end up selected
    // together.
    list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::Select);
    list->selectionModel()->select(list->model()->index(31, 0), QItemSelectionModel::Select);
    // Changed behind the open dialog: OK must write all 32 flags, turning this one into 0, and not
    // only those that are selected.
    rec().addressFlags[5] = 7;
    d.command(ui::IdOk);
    EXPECT_FALSE(d.isVisible());
    for (int i = 0; i < 32; ++i) EXPECT_EQ(rec().addressFlags[i], (i == 1 || i == 31) ? 1 : 0) << i;
}

TEST_F(LocationDialogTest, CommunicationSettingsRepairShowAndStore) {
    core::CommParams& c = rec().comm;
    // None of the first three values is usable: '0' is no rate code, 'X' no parity and port 0 lies
    // below the first port. The stop bits are valid and must be shown as they are.
    c.baud = '0';
    c.parity = 'X';
    c.port = 0;
    c.stopBits = '2';
    {
        CommDialog d(c);
        EXPECT_EQ(d.windowTitle(), "Config Commiunation...");
        EXPECT_EQ(c.baud, '2');  // repaired on opening
        EXPECT_EQ(c.port, 1);
        EXPECT_EQ(c.parity, 'X');  // kept until OK
        EXPECT_EQ(Ctl<QComboBox>(&d, CommDialog::kIdBaud)->currentText(), "300 bps");
        EXPECT_TRUE(Ctl<QRadioButton>(&d, CommDialog::kIdNoParity)->isChecked());
        EXPECT_TRUE(Ctl<QRadioButton>(&d, CommDialog::kIdTwoStops)->isChecked());
        // Ports count from 1 and rows from 0, so row 127 is Com128.
        EXPECT_EQ(Ctl<QComboBox>(&d, CommDialog::kIdPort)->count(), 128);
        EXPECT_EQ(Ctl<QComboBox>(&d, CommDialog::kIdPort)->itemText(127), " Com128:");
        d.command(ui::IdCancel);
        EXPECT_EQ(c.parity, 'X');
    }
    c.baud = 'A';
    c.port = 12;
    CommDialog d(c);
    EXPECT_EQ(Ctl<QComboBox>(&d, CommDialog::kIdBaud)->currentText(), "57600 bps");
    EXPECT_EQ(Ctl<QComboBox>(&d, CommDialog::kIdPort)->currentText(), " Com12:");
    // Default only resets the controls; the record changes with OK.
    Click(&d, CommDialog::kIdDefault);
    EXPECT_EQ(c.baud, 'A');  // nothing stored yet
    Click(&d, CommDialog::kIdOddParity);
    // Row 2 is port 3, the last value expected below.
    Ctl<QComboBox>(&d, CommDialog::kIdPort)->setCurrentIndex(2);
    d.command(ui::IdOk);
    // The defaults with the two later choices on top, odd parity 'O' and port 3. The values stand
    // in the order of the struct's members, so reordering those means reordering this list.
    const core::CommParams expect = {'7', '1', '8', 'O', 'M', 'A', '0', '4', 'C', 3};
    EXPECT_EQ(std::memcmp(&c, &expect, sizeof c), 0);
}

// Choose Directory, as the Location dialog's "Path..." opens it.
class ChooseDirectoryTest : public ::testing::Test {
protected:
    const std::string S = std::string(1, ui::DirectoryChooser::kSeparator);
    void SetUp() override {
        base = testsupport::FreshCaseFolder("choose").string();
        std::filesystem::create_directories(base + S + "Data" + S + "Sub");
        std::memset(field, 0, sizeof field);
        // The path with its separator and the closing zero must fit into the field, as strcpy does
        // not check the size.
        std::strcpy(field, (base + S).c_str());
    }
    void TearDown() override { std::filesystem::remove_all(base); }

    // Types text into the edit and presses Enter.
    void typeAndEnter(ui::ChooseDirectoryDialog& d, const std::string& text) {
        auto* edit = Ctl<QLineEdit>(&d, ui::ChooseDirectoryDialog::kIdPath);
        // The key press is meant for the edit, as if the user had typed there; Enter then acts as
        // the dialog's OK.
        edit->setFocus();
        edit->setText(QString::fromStdString(text));
        QTest::keyClick(edit, Qt::Key_Return);
    }

    std::string base;
    char field[core::kRecDirectorySize];
};

TEST_F(ChooseDirectoryTest, OpensOnTheFieldWithDrivesAndSubdirectories) {
    // The dialog works on the caller's buffer and is told its size; the chosen path is stored
    // there on OK.
    ui::ChooseDirectoryDialog d(field, sizeof field);
    d.show();
    EXPECT_EQ(d.windowTitle(), "Choose Directory...");
    EXPECT_EQ(Ctl<QLineEdit>(&d, ui::ChooseDirectoryDialog::kIdPath)->text().toStdString(), base + S);
    auto* list = Ctl<ui::LineList>(&d, ui::ChooseDirectoryDialog::kIdDirectories);
    EXPECT_EQ(list->lines(), (QStringList{"[..]", "[Data]"}));
    auto* drives = Ctl<QComboBox>(&d, ui::ChooseDirectoryDialog::kIdDrives);
    // Drives are shown in brackets with dashes, so a root of "/" reads "[-/-]".
    EXPECT_EQ(drives->itemText(0).toStdString(), "[-" + ui::SystemDrives().front() + "-]");
    EXPECT_EQ(d.focusWidget(), d.control(ui::IdOk));

    list->setSelectedLine(1);
    d.command(ui::ChooseDirectoryDialog::kIdDirectories);  // double-click on [Data]
    EXPECT_EQ(d.chooser().path(), base + S + "Data" + S);
    EXPECT_EQ(list->lines(), (QStringList{"[..]", "[Sub]"}));
}

TEST_F(ChooseDirectoryTest, APathTypedWithoutItsSeparatorIsStoredWithIt) {
    ui::ChooseDirectoryDialog d(field, sizeof field);
    d.show();
    typeAndEnter(d, base + S + "Data");
    EXPECT_EQ(d.result(), ui::IdOk);
    EXPECT_EQ(std::string(field), base + S + "Data" + S);
}

TEST_F(ChooseDirectoryTest, APathThatDoesNotExistStoresTheLastGoodOne) {
    ui::ChooseDirectoryDialog d(field, sizeof field);
    d.show();
    // The missing folder is not reported: the dialog closes with OK and stores the path it stood
    // on before.
    typeAndEnter(d, base + S + "Nowhere");
    EXPECT_EQ(d.result(), ui::IdOk);
    EXPECT_EQ(std::string(field), base + S);

    std::strcpy(field, (base + S).c_str());
    ui::ChooseDirectoryDialog climb(field, sizeof field);
    climb.show();
    // This path leads to a folder that exists, but it is refused for the ".." in it, and the
    // starting path is stored.
    typeAndEnter(climb, base + S + "Data" + S + ".." + S + "Data");
    EXPECT_EQ(std::string(field), base + S);
}

TEST_F(ChooseDirectoryTest, EmptyEditKeepsTheDialogOpenAndCancelChangesNothing) {
    ui::ChooseDirectoryDialog d(field, sizeof field);
    d.show();
    Ctl<QLineEdit>(&d, ui::ChooseDirectoryDialog::kIdPath)->clear();
    // An empty edit gives OK no path to take, so the dialog stays open.
    d.command(ui::IdOk);
    EXPECT_TRUE(d.isVisible());
    typeAndEnter(d, base + S + "Data" + S + "Sub");  // the edit losing the focus is not OK yet
    std::string before = field;
    d.command(ui::IdCancel);
    EXPECT_EQ(std::string(field), before);
}

}  // namespace
