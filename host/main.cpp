// TarvexApp: the communications manager for lines of data-collection terminals.
#include "command_line.h"
#include "pictures.h"
#include "startup.h"

#include <QApplication>

int main(int argc, char** argv) {
    int exitCode = 0;
    // Runs before QApplication exists, so it must not rely on one; false ends the program with the
    // code left in exitCode.
    if (!host::ReadCommandLineBeforeQt(argc, argv, exitCode)) return exitCode;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarvexApp"));
    QApplication::setWindowIcon(host::ProgramIcon());

    // Takes its arguments from QApplication, so it must follow the constructor; it too can end the
    // program before RunTarvexApp.
    const host::CommandLine line = host::ReadCommandLine(QApplication::arguments());
    if (!line.run) return line.exitCode;
    if (line.exitWhenShown) host::ExitWhenShown();

    host::StartupOptions options;
    options.paths = host::ProgramConfigPaths();
    return host::RunTarvexApp(options);
}
