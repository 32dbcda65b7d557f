// TarvexApp: the communications manager for lines of data-collection terminals.
#include "pictures.h"
#include "startup.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarvexApp"));
    QApplication::setWindowIcon(host::ProgramIcon());

    host::StartupOptions options;
    options.paths = host::ProgramConfigPaths();
    return host::RunTarvexApp(options);
}
