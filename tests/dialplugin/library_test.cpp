// The built plug-in as the host sees it: its texts, its icon and its entry point.
#include "core/config_block.h"
#include "modal_script.h"
#include "tarvex.h"
#include "toolbox_plugin.h"
#include "toolbox_reader.h"

#include <QAbstractButton>
#include <QImage>
#include <QLibrary>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Texts and icons are asked for by number. A number that has none, such as text 3 or icon 102,
// gives a null pointer.
TEST(DialDevLibrary, CarriesItsTextsAndIcon) {
    QLibrary lib(QStringLiteral(DIALDEV_PATH));
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    auto text = reinterpret_cast<toolbox::TextFunction>(lib.resolve(toolbox::kTextFunction));
    auto icon = reinterpret_cast<toolbox::IconFunction>(lib.resolve(toolbox::kIconFunction));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(icon, nullptr);
    EXPECT_STREQ(text(1), "Tarvex Comm Manager\n");
    // The host takes two things from this text: the part before the tab is the model, "Modem", and
    // the last line is the description, "Modem Tool". The next test reads them back in that form.
    EXPECT_STREQ(text(2), "Modem\t\nModem Tool");
    EXPECT_EQ(text(3), nullptr);
    int size = 0;
    const unsigned char* png = icon(101, &size);
    ASSERT_NE(png, nullptr);
    QImage image;
    ASSERT_TRUE(image.loadFromData(png, size, "PNG"));
    EXPECT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(icon(102, &size), nullptr);
    // The resolved functions may be called only while the library is loaded, so it is unloaded
    // after the last use.
    lib.unload();
}

TEST(DialDevLibrary, TheHostTakesItAsTheModemPlugin) {
    const host::PluginCandidate c = host::ReadCandidate(QStringLiteral(DIALDEV_PATH));
    EXPECT_TRUE(c.isPlugin);
    EXPECT_EQ(c.models, QStringList{"Modem"});
    EXPECT_EQ(c.description, "Modem Tool");
    EXPECT_EQ(c.icon.size(), QSize(32, 32));
}

// The entry function runs the window modally and returns 1 after Exit, so the script that clicks
// Exit has to be ready before the call.
TEST(DialDevLibrary, EntryPointRunsTheToolBoxWindowUntilExit) {
    QLibrary lib(QStringLiteral(DIALDEV_PATH));
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    auto entry = reinterpret_cast<toolbox::EntryFunction>(lib.resolve(toolbox::kEntryFunction));
    ASSERT_NE(entry, nullptr);
    TarvexContext link;
    // The link stays zeroed and is not connected; opening the window and leaving it needs no line.
    std::memset(&link, 0, sizeof link);
    core::LocationRecord location;
    std::memset(&location, 0, sizeof location);
    core::SetFieldText(location.name, "Far depot");

    testsupport::ModalScript script;
    script.run("Far depot", [&](QWidget* w) {
        EXPECT_EQ(w->objectName(), "TOOLBOX");
        // The null first argument of the entry call is the owner, hence no parent.
        EXPECT_EQ(w->parentWidget(), nullptr);
        EXPECT_FALSE(w->windowIcon().isNull());
        testsupport::findButton(w, "Exit")->click();
    });
    EXPECT_EQ(entry(nullptr, &link, &location, 0), 1);
    EXPECT_TRUE(script.finish());
    lib.unload();
}

}  // namespace
