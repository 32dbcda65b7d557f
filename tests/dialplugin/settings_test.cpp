// The settings file: path, keys and defaults.
#include "dial/modem_settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace dial;

namespace {

// Reads in binary so that line ends are compared as they were written. A file that cannot be
// opened gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// The stream is a temporary, closed at the end of the statement, so the text is on disk when the
// function returns.
void spit(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Commands 4005 to 4014 map to ATCmd0 to ATCmd9: 4012 - 4005 = 7 gives ATCmd7. The waiting
// commands 4000 and 4001, and 4015 past the end, have neither key nor default.
TEST(ModemSettings, KeysAndDefaultsOfEveryCommand) {
    struct Case { int command; const char* key; const char* fallback; };
    const Case cases[] = {
        {4002, "Init", "ATE1V1X4Q0&C1&D2 S7=255 S0=0"}, {4003, "Dial", "ATDT"},
        {4004, "Hangup", "+++ATH0"}, {4005, "ATCmd0", "AT"}, {4012, "ATCmd7", "AT"},
        {4014, "ATCmd9", "AT"}, {4000, "", ""}, {4001, "", ""}, {4015, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SettingsKey(c.command), c.key) << c.command;
        EXPECT_EQ(SettingsDefault(c.command), c.fallback) << c.command;
    }
}

// Just the last extension is replaced, so "DialDev.so.1" keeps its ".so". A dot in a folder name
// does not count as one: under "/opt/t.d/bin" the name without extension gets ".INI" added.
TEST(ModemSettings, PathIsTheModulesWithIni) {
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/t/bin/ToolBox/DialDev.so", "/opt/t/bin/ToolBox/DialDev.INI"},
        {"/opt/t/bin/ToolBox/DialDev.so.1", "/opt/t/bin/ToolBox/DialDev.so.INI"},
        {"/opt/t.d/bin/DialDev", "/opt/t.d/bin/DialDev.INI"},
        {"DialDev.dll", "DialDev.INI"},
    };
    for (const auto& [module, ini] : cases) EXPECT_EQ(SettingsPathForModule(module), ini) << module;
}

TEST(ModemSettings, FolderThatCannotTakeTheFileUsesTheUsersFolder) {
    QTemporaryDir dir;
    core::ConfigPaths paths;
    paths.beside = dir.filePath("gone/DialDev.INI").toStdString();  // no such folder
    // The test does not create the folder "user" either; the write has to do it.
    paths.user = dir.filePath("user/DialDev.INI").toStdString();
    EXPECT_EQ(ReadCommandText(paths, 4004), "+++ATH0");
    ASSERT_TRUE(WriteCommandText(paths, 4004, "~~~+++~~~ATH0"));
    EXPECT_EQ(slurp(paths.user), "[Modem]\nHangup=~~~+++~~~ATH0\n");
    EXPECT_EQ(ReadCommandText(paths, 4004), "~~~+++~~~ATH0");
}

TEST(ModemSettings, ReadOnlyFolderKeepsTheFileInTheUsersFolder) {
    QTemporaryDir dir;
    const QString locked = dir.filePath("locked");
    QDir().mkpath(locked);
    core::ConfigPaths paths;
    paths.beside = (locked + "/DialDev.INI").toStdString();
    paths.user = dir.filePath("user/DialDev.INI").toStdString();
    spit(paths.beside, "[Modem]\nDial=ATDP\n");
    // The file must be in place before the folder is locked. The execute right stays, since
    // without it the file inside could not be opened for reading.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    if (core::FolderWritable(paths.beside)) GTEST_SKIP() << "running with rights that ignore permissions";

    EXPECT_EQ(ReadCommandText(paths, 4003), "ATDP");
    ASSERT_TRUE(WriteCommandText(paths, 4002, "ATZ"));
    EXPECT_EQ(ReadCommandText(paths, 4002), "ATZ") << "read from the user's folder first";
    // The first write to the user's folder has to carry over the existing texts. Otherwise Dial
    // would fall back to its default "ATDT" as soon as that file exists.
    EXPECT_EQ(ReadCommandText(paths, 4003), "ATDP") << "the texts beside the plug-in came along";
    EXPECT_EQ(slurp(paths.beside), "[Modem]\nDial=ATDP\n");
    // The write right is given back so that QTemporaryDir can remove the folder's contents.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace
