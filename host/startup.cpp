#include "startup.h"

#include "core/config_block.h"
#include "main_window.h"
#include "splash_dialog.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstring>
#include <filesystem>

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

bool HoldConfiguration(ops::ConfigLock& lock, const core::ConfigPaths& paths) {
    const std::string path = core::ConfigWritePath(paths);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return lock.takeWaiting(path, ops::ThisProcess("TarvexApp", std::string()), 5000) ==
           ops::LocationLock::Take::Taken;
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

    // Held for the whole run: the block in memory is written back whole at the end, so a change
    // the command line made meanwhile would be lost; tarvex location sees this lock and refuses.
    // A tarvex changing the file right now is waited for (moments); another window's hold is not.
    static ops::ConfigLock configLock;
    HoldConfiguration(configLock, options.paths);
    core::ReadConfiguration(config, options.paths);
    {
        MainWindow window(config, link);
        window.state.saveConfig = [&options] { core::WriteConfiguration(config, options.paths); };
        window.exec();
    }
    core::WriteConfiguration(config, options.paths);
    configLock.release();
    Tarvex_Done(&link);
    return 0;
}

}  // namespace host
