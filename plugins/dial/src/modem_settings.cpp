/*
 * Maps command numbers to INI keys and default texts, and a module's path to the INI files that
 * hold the changed texts. SettingsPaths() gives one file beside the module and, where Qt names a
 * configuration folder, one of the same name there. Reads use the path core::ConfigReadPath picks;
 * writes prefer the file beside the module.
 */
#include "dial/modem_settings.h"

#include "core/ini_file.h"
#include "core/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>

namespace dial {

std::string SettingsKey(int command) {
    switch (command) {
        case kCmdInitialize: return "Init";
        case kCmdDial: return "Dial";
        case kCmdHangup: return "Hangup";
        default: break;
    }
    // The offset becomes a single digit: kCmdATFirst + 3 gives "ATCmd3". One character has room
    // for ten commands at most.
    if (command >= kCmdATFirst && command <= kCmdATLast)
        return "ATCmd" + std::string(1, char('0' + (command - kCmdATFirst)));
    // An empty key marks an unknown command, and WriteCommandText() refuses it.
    return {};
}

std::string SettingsDefault(int command) {
    switch (command) {
        case kCmdInitialize: return "ATE1V1X4Q0&C1&D2 S7=255 S0=0";
        case kCmdDial: return "ATDT";
        case kCmdHangup: return "+++ATH0";
        default: break;
    }
    if (command >= kCmdATFirst && command <= kCmdATLast) return "AT";
    return {};
}

std::string SettingsPathForModule(const std::string& modulePath) {
    // '/' everywhere, and the system's own separator ('\\' on Windows) too.
    static const std::string separators =
        std::string("/") + static_cast<char>(std::filesystem::path::preferred_separator);
    const auto slash = modulePath.find_last_of(separators);
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = modulePath.find_last_of('.');
    // A dot in a folder name is no extension: "/opt/v1.2/dial" gets ".INI" appended, while
    // "/opt/dial.so" becomes "/opt/dial.INI".
    if (dot == std::string::npos || dot < nameStart) return modulePath + ".INI";
    return modulePath.substr(0, dot) + ".INI";
}

core::ConfigPaths SettingsPaths(const std::string& modulePath) {
    core::ConfigPaths p;
    p.beside = SettingsPathForModule(modulePath);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (!folder.isEmpty()) {
        const QString name = QFileInfo(QString::fromStdString(p.beside)).fileName();
        p.user = (folder + QLatin1Char('/') + name).toStdString();
    }
    return p;
}

std::string OwnModulePath() { return core::ModulePath(reinterpret_cast<const void*>(&OwnModulePath)); }

std::string ReadCommandText(const core::ConfigPaths& paths, int command) {
    return core::ReadIniString(core::ConfigReadPath(paths), kSettingsSection, SettingsKey(command),
                         SettingsDefault(command), kCommandTextMax);
}

bool WriteCommandText(const core::ConfigPaths& paths, int command, const std::string& text) {
    const std::string key = SettingsKey(command);
    if (key.empty()) return false;
    // Without a user path the file beside the module is the one choice left, even in a folder that
    // cannot be written; the result of the write then tells the caller.
    if (core::FolderWritable(paths.beside) || paths.user.empty())
        return core::WriteIniString(paths.beside, kSettingsSection, key, text);
    const QString user = QString::fromStdString(paths.user);
    QDir().mkpath(QFileInfo(user).absolutePath());
    // The first change made in the user's folder starts from the texts stored beside the plug-in.
    if (!QFileInfo::exists(user)) QFile::copy(QString::fromStdString(paths.beside), user);
    return core::WriteIniString(paths.user, kSettingsSection, key, text);
}

}  // namespace dial
