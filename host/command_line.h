// TarvexApp's own options. QApplication takes Qt's options (-platform, -display, -style ...)
// out of the command line first; whatever is left must be one of these.
#pragma once

#include <QStringList>

namespace host {

struct CommandLine {
    bool run = true;             // false: the program ends at once with exitCode
    int exitCode = 0;            // 0 after --help and --version, 2 for a wrong command line
    bool exitWhenShown = false;  // end, as "Exit" does, once the main window has painted
};

// Reads the arguments (the program name first) and prints what --help, --version or a wrong
// command line call for: the usage to standard output when asked for, to standard error with
// exit code 2 when an option is unknown or a word is left over.
CommandLine ReadCommandLine(const QStringList& arguments);

// --help, -h and --version anywhere on the command line, answered before QApplication starts,
// so that they work without a display. Returns true when one was answered (exit code 0).
bool AnswerHelpOrVersion(int argc, char** argv);

// For --exit-when-shown: once the main window has painted, prints "TarvexApp: <caption>" to
// standard output and sends the window its Exit command, so the run ends the ordinary way
// (configuration written, link closed).
void ExitWhenShown();

}  // namespace host
