// "Reset..." in the main window against a simulated line.
#include "commands_fixture.h"

#include "reset_dialog.h"

#include <QRadioButton>

using tarvex::sim::Model;

namespace {

// Gives null for a widget that is not one of the program's dialogs, so handlers assert on the
// result before they use it.
QRadioButton* Radio(QWidget* w, int id) {
    auto* d = qobject_cast<ui::Dialog*>(w);
    return d ? d->controlAs<QRadioButton>(id) : nullptr;
}

}  // namespace

TEST_F(CommandsWindow, ResetAllVisitsTheEnabledAddressesInIndexOrderAndGoesOnAfterASilentOne) {
    line.add('A', Model::KV450);
    line.add('C', Model::KV480);
    line.add('0', Model::HN700);
    line.add('B', Model::KV450);  // on the line, not in the location
    connect("0CA");
    // Silenced only after connect(), which refreshes the terminal list and needs an answer from C
    // for that.
    line.edit('C', [](tarvex::sim::Terminal& t) { t.silent = true; });
    select(Q("A:\\\r"));
    const int mark = history().size();

    {
        testsupport::ModalScript script;
        script.run(Q("Reset..."), [](QWidget* w) {
            ASSERT_NE(Radio(w, host::ResetDialog::kIdCurrent), nullptr);
            EXPECT_TRUE(Radio(w, host::ResetDialog::kIdCurrent)->isChecked());  // the flag starts set
            EXPECT_EQ(w->focusWidget(), testsupport::findButton(w, Q("OK")));
            Radio(w, host::ResetDialog::kIdAll)->click();
            testsupport::findButton(w, Q("OK"))->click();
        });
        // The timeout of C must not end the loop, as 0 comes after it in index order. A request
        // repeated to C while waiting shows up once, because requests() drops repeats.
        window->command(host::kIdReset);
        ASSERT_TRUE(script.finish());
    }

    // No acknowledgement follows a reset; the silent terminal's answer is its status.
    EXPECT_EQ(requests(), (std::vector<std::string>{"A 'A'", "C 'A'", "0 'A'"}));
    EXPECT_EQ(historySince(mark), (QStringList{Q("SReset A"), Q("R<ACK>"), Q("SReset C"),
                                               Q("R<TIMEOUT>"), Q("SReset 0"), Q("R<ACK>")}));
    // B answers on the line, but only the addresses in use in the location count, so All does not
    // reach it.
    line.inspect('B', [](const tarvex::sim::Terminal& t) { EXPECT_EQ(t.resets, 0); });
    EXPECT_FALSE(host::CommandsOf(*window).resetCurrentOnly);

    // The choice is kept for the next use; Cancel sends nothing and changes nothing.
    testsupport::ModalScript again;
    again.run(Q("Reset..."), [](QWidget* w) {
        ASSERT_NE(Radio(w, host::ResetDialog::kIdAll), nullptr);
        EXPECT_TRUE(Radio(w, host::ResetDialog::kIdAll)->isChecked());
        // Changes the choice before Cancel, so that there is something to discard; the flag tested
        // below must still say All.
        Radio(w, host::ResetDialog::kIdCurrent)->click();
        testsupport::findButton(w, Q("Cancel"))->click();
    });
    window->command(host::kIdReset);
    ASSERT_TRUE(again.finish());
    EXPECT_TRUE(requests().empty());
    EXPECT_FALSE(host::CommandsOf(*window).resetCurrentOnly);
}

TEST_F(CommandsWindow, ResetCurrentTakesTheLetterOfTheSelectedLine) {
    line.add('A', Model::KV450);
    line.add('0', Model::HN700).putFile("DATA.TXT", std::string_view("d"));
    connect("A0");
    // A file line is selected here and not the header, so the address has to come from the letter
    // the line starts with.
    select(Q("0:\\DATA.TXT"));
    const int mark = history().size();
    testsupport::ModalScript script;
    // OK is pressed without touching the buttons: the flag starts as Current, so A, also in use,
    // gets nothing.
    script.press(Q("Reset..."), Q("OK"));
    window->command(host::kIdReset);
    ASSERT_TRUE(script.finish());
    EXPECT_EQ(requests(), (std::vector<std::string>{"0 'A'"}));
    EXPECT_EQ(historySince(mark), (QStringList{Q("SReset 0"), Q("R<ACK>")}));
}
