// The polling command's record: the poll data file and the choices of the last poll. One for
// the whole run of the program (it is not saved with the configuration).
#pragma once

#include <QString>

#include <cstdio>

namespace ops {
class PollLedger;
}

namespace host {

class MainWindow;

struct PollJob {
    static constexpr int kMaxName = 279;

    QString fileName;          // the poll data file; empty until the first poll
    bool currentOnly = true;   // poll only the address of the selected terminal-list line
    bool append = true;        // add to an existing file instead of emptying it
    std::FILE* file = nullptr; // open while polling runs
    // What the file already holds of each terminal's records, while polling runs: a record that
    // comes again after a line drop is not written twice.
    ops::PollLedger* ledger = nullptr;
};

// The run's polling record, kept with the main window (which lives for the whole run).
PollJob& PollJobOf(MainWindow& window);

}  // namespace host
