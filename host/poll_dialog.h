// "Poll..." (dialog 108): the poll data file, which terminals, and append or overwrite. Works
// on the run's PollJob; OK stores the choices, Cancel leaves the job as it was.
#pragma once

#include "poll_job.h"
#include "ui/dialog.h"

class QButtonGroup;
class QLineEdit;

namespace host {

class PollDialog : public ui::Dialog {
    Q_OBJECT
public:
    enum : int {
        IdName = 3000,
        IdBrowser = 3001,
        IdCurrent = 2000,
        IdAll = 2001,
        IdAppend = 3002,
        IdOverwrite = 3003,
    };

    // hasSelection: the terminal list has a selected line ("Current" is offered only then).
    PollDialog(PollJob& job, bool hasSelection, QWidget* parent = nullptr);

    void command(int id) override;

    QLineEdit* nameEdit() const { return name_; }

private:
    PollJob& job_;
    QLineEdit* name_ = nullptr;
    QButtonGroup* terminal_ = nullptr;
    QButtonGroup* option_ = nullptr;
};

// The save-file chooser of "Browser...": starts on start, offers "*.dat" files, and takes only
// a path of at most PollJob::kMaxName characters in a folder that exists. The chosen path, or
// an empty text when the user did not confirm one.
QString ChoosePollFile(QWidget* owner, const QString& start);

}  // namespace host
