/*
 * Shows a modal Qt message box and turns the button pressed into one of the Id answers. The button
 * set becomes a list of choices and the buttons are made in the same order, so an index into one
 * list finds its partner in the other.
 */
#include "ui/message_box.h"

#include "ui/byte_text.h"
#include "ui/dialog.h"

#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace ui {

int MessageBox(QWidget* owner, const QString& text, const QString& caption, Buttons buttons,
               Icon icon, int defaultButton) {
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    // Plain text keeps Qt from reading markup in the message and showing it as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(DisplayText(text));
    switch (icon) {
        case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
        case Icon::Error: box.setIcon(QMessageBox::Critical); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }

    struct Choice {
        const char* text;
        QMessageBox::ButtonRole role;
        int answer;
    };
    std::vector<Choice> choices;
    // Each set must give at least one choice, as the code below takes the first and the last
    // unchecked. The last is also the answer to Escape: No for YesNo, OK for a lone OK.
    switch (buttons) {
        case Buttons::Ok: choices = {{"OK", QMessageBox::AcceptRole, IdOk}}; break;
        case Buttons::OkCancel:
            choices = {{"OK", QMessageBox::AcceptRole, IdOk}, {"Cancel", QMessageBox::RejectRole, IdCancel}};
            break;
        case Buttons::YesNo:
            choices = {{"Yes", QMessageBox::YesRole, IdYes}, {"No", QMessageBox::NoRole, IdNo}};
            break;
        case Buttons::YesNoCancel:
            choices = {{"Yes", QMessageBox::YesRole, IdYes},
                       {"No", QMessageBox::NoRole, IdNo},
                       {"Cancel", QMessageBox::RejectRole, IdCancel}};
            break;
    }
    std::vector<QPushButton*> made;
    for (const Choice& c : choices) made.push_back(box.addButton(QString::fromLatin1(c.text), c.role));
    // defaultButton counts from 1: with OkCancel, 2 picks Cancel, while 0 or 3 falls back to OK.
    const std::size_t def = defaultButton >= 1 && static_cast<std::size_t>(defaultButton) <= made.size()
                                ? static_cast<std::size_t>(defaultButton - 1)
                                : 0;
    box.setDefaultButton(made[def]);
    made[def]->setFocus();
    box.setEscapeButton(made.back());
    const int escapeAnswer = choices.back().answer;

    box.exec();
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (box.clickedButton() == made[i]) return choices[i].answer;
    }
    return escapeAnswer;
}

}  // namespace ui
