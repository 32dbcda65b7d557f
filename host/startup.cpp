#include "startup.h"

#include "core/config_block.h"
#include "main_window.h"
#include "splash_dialog.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstring>

namespace host {

core::ConfigPaths ProgramConfigPaths() {
    core::ConfigPaths p;
    const QString program = QCoreApplication::applicationFilePath();
    p.beside = core::ConfigPathForProgram(QDir::toNativeSeparators(program).toStdString());
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (!folder.isEmpty()) {
        const QString name = QFileInfo(QString::fromStdString(p.beside)).fileName();
        p.user = QDir::toNativeSeparators(folder + QLatin1Char('/') + name).toStdString();
    }
    return p;
}

int RunTarvexApp(const StartupOptions& options) {
    // The host owns these for the whole run.
    static core::ConfigBlock config;
    static TarvexContext link;

    // Dialogs run one after the other; the gap between the splash and the main window must not
    // end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    if (options.splash) {
        SplashDialog splash;
        splash.exec();
    }

    std::memset(&link, 0, sizeof link);
    if (!options.init || options.init(&link) == 0) return 0;

    core::ReadConfiguration(config, options.paths);
    {
        MainWindow window(config, link);
        window.state.saveConfig = [&options] { core::WriteConfiguration(config, options.paths); };
        window.exec();
    }
    core::WriteConfiguration(config, options.paths);
    Tarvex_Done(&link);
    return 0;
}

}  // namespace host
