// The polling command's record: the poll data file and the choices of the last poll. One for
// the whole run of the program (it is not saved with the configuration).
#pragma once

#include <QString>

#include <functional>

namespace ops {
class RecordSink;
}

namespace host {

class MainWindow;

struct PollJob {
    static constexpr int kMaxName = 279;

    QString fileName;          // the poll data file; empty until the first poll
    bool currentOnly = true;   // poll only the address of the selected terminal-list line
    bool append = true;        // add to an existing file instead of emptying it
    // Where the records go while polling runs: the poll data file, locked for each drain, with
    // its ledger (a record that comes again after a line drop is not written twice).
    ops::RecordSink* sink = nullptr;
    // A line for the History while polling runs (a confused terminal, a ledger that cannot be
    // written, a file another program holds).
    std::function<void(const QString&)> note;
};

// The run's polling record, kept with the main window (which lives for the whole run).
PollJob& PollJobOf(MainWindow& window);

}  // namespace host
