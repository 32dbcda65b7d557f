// "Run program", dialog 106: picks the program a terminal is asked to run. It offers "Terminal"
// first, then the ".exe" files the terminal list shows for that address, in list order.
#pragma once

#include "commands.h"
#include "ui/dialog.h"

#include <QStringList>

namespace host {

class RunProgramDialog : public ui::Dialog {
    Q_OBJECT
public:
    enum Id : int { kIdPrograms = 3000 };

    // terminalLines: the terminal list's lines, in list order.
    RunProgramDialog(QWidget* parent, RunRequest& request, const QStringList& terminalLines);

    void command(int id) override;

    // The entries of the program list for the letter: "Terminal", then the program files.
    static QStringList ProgramEntries(char letter, const QStringList& terminalLines);

private:
    RunRequest& request_;
};

// Opens dialog 106 for request.letter; on OK (1) request.program holds the chosen name.
int RunProgramChoice(QWidget* parent, RunRequest& request, const QStringList& terminalLines);

}  // namespace host
