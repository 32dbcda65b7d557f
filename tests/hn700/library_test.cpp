// The built library as the host reads it: loadable on its own (VornaConv found beside the
// program), its texts and its icon, and nothing else exported.
#include "toolbox_plugin.h"

#include <QImage>
#include <QLibrary>

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Hn700Library, LoadsAndDeclaresItself) {
    QLibrary lib(QStringLiteral(HN700_PLUGIN_FILE));
    lib.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    auto text = reinterpret_cast<const char* (*)(int)>(lib.resolve("ToolBoxText"));
    auto icon = reinterpret_cast<const unsigned char* (*)(int, int*)>(lib.resolve("ToolBoxIcon"));
    ASSERT_NE(text, nullptr);
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(lib.resolve("ToolBox"), nullptr);
    EXPECT_STREQ(text(1), "Tarvex Comm Manager\n");
    EXPECT_STREQ(text(2), "HN700\t\nVorna && Application");
    int size = 0;
    const unsigned char* png = icon(101, &size);
    ASSERT_NE(png, nullptr);
    EXPECT_FALSE(QImage::fromData(png, size).isNull());
    // The kit and the operations inside stay private.
    EXPECT_EQ(lib.resolve("_ZN3ops11ReadDecimalESt17basic_string_viewIcSt11char_traitsIcEE"), nullptr);
    lib.unload();
}

}  // namespace
