// The rules on a candidate's texts and on the folder, without windows.
#include "toolbox_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Only the text before the first newline counts, and there it must match in full: other letter
// case, a trailing space or a shortened name all fail. The newline itself may be missing.
TEST(ToolBoxTexts, SignatureMustMatchExactlyBeforeTheNewline) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"Tarvex Comm Manager\n", true},
        {"Tarvex Comm Manager", true},
        {"Tarvex Comm Manager\nanything after", true},
        {"TARVEX COMM MANAGER\n", false},
        {"Tarvex Comm Manager \n", false},
        {"Tarvex Comm\n", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(host::SignatureMatches(c.text), c.ok) << c.text;
}

// The first line holds model names separated by TABs, and everything after its newline is the
// description, further newlines included. The first empty piece ends the names: "KV450", "",
// "KV480" gives KV450 alone, and a leading TAB gives none. Text without a newline has an empty
// description.
TEST(ToolBoxTexts, ModelNamesAndDescription) {
    struct Case {
        const char* text;
        QStringList models;
        QString description;
    } cases[] = {
        {"KV410\t\nDevice && Record Struct Config", {"KV410"}, "Device && Record Struct Config"},
        {"KV450\tKV480\nTwo", {"KV450", "KV480"}, "Two"},
        {"KV450\t\tKV480\nEmpty piece ends", {"KV450"}, "Empty piece ends"},
        {"Modem", {"Modem"}, ""},
        {"\tKV450\nLeading TAB", {}, "Leading TAB"},
        {"\nNo models", {}, "No models"},
        {"HN700\t\nline one\nline two", {"HN700"}, "line one\nline two"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::ModelNames(c.text), c.models) << c.text;
        EXPECT_EQ(host::Description(c.text), c.description) << c.text;
    }
    EXPECT_TRUE(host::ModelPart("\nNo models").empty());
}

TEST(ToolBoxFolder, CandidatesArePlainLibraryFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString suffix = QStringLiteral(TOOLBOX_PLUGIN_SUFFIX);  // ".so", ".dll"
    for (const QString& name : {"b" + suffix, "A" + suffix.toUpper(), QStringLiteral("readme.txt"), "c" + suffix + ".1"}) {
        // Opening for writing creates an empty file, so these candidates are picked by name alone.
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A folder with the right suffix must not be taken for a library, which leaves two of the five
    // entries.
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub" + suffix));
    const QStringList paths = host::CandidatePaths(dir.path());
    ASSERT_EQ(paths.size(), 2);
    EXPECT_TRUE(paths[0].endsWith("/A" + suffix.toUpper()));
    EXPECT_TRUE(paths[1].endsWith("/b" + suffix));
    EXPECT_TRUE(host::CandidatePaths(dir.filePath("missing")).isEmpty());
}

TEST(ToolBoxFolder, AFileThatIsNoLibraryIsNoPlugin) {
    QTemporaryDir dir;
    QFile f(dir.filePath("Junk.so"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a library");
    // Closing writes the buffered bytes out, so ReadCandidate, which opens the file by its name,
    // finds the junk and not an empty file.
    f.close();
    EXPECT_FALSE(host::ReadCandidate(f.fileName()).isPlugin);
    EXPECT_FALSE(host::ReadCandidate(dir.filePath("Gone.so")).isPlugin);
}

}  // namespace
