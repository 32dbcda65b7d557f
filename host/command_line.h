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

// The command line read before QApplication starts, so that it is answered without a display
// (over ssh, from a service): --help, -h and --version anywhere, and any word that is neither
// ours nor one of Qt's own options (with its value), get their answer here. Returns false with
// exitCode set (0 after help or version, 2 with the usage on standard error) when the program
// ends at once.
bool ReadCommandLineBeforeQt(int argc, char** argv, int& exitCode);

// For --exit-when-shown: once the main window has painted, prints "TarvexApp: <caption>" to
// standard output and sends the window its Exit command, so the run ends the ordinary way
// (configuration written, link closed).
void ExitWhenShown();

}  // namespace host
