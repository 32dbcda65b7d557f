// The built plug-in libraries as the host reads them: signature, models and description, icon
// 101 as a 32 by 32 picture, and the entry point.
#include "toolbox_plugin.h"

#include <QImage>
#include <QLibrary>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each library is loaded and its functions are looked up by name, then called as a host would call
// them. The texts and the picture data belong to the library, so every check on them comes before
// unload().
TEST(PluginLibraries, CarryTheirTextsIconAndEntry) {
    struct {
        const char* file;
        const char* models;
    } cases[] = {
        {"Kv410Dev" TOOLBOX_PLUGIN_SUFFIX, "KV410\t\nDevice && Record Struct Config"},
        {"Kv450Dev" TOOLBOX_PLUGIN_SUFFIX, "KV450\t\nDevice && UPS Battery Config"},
        {"Kv480Dev" TOOLBOX_PLUGIN_SUFFIX, "KV480\t\nDevice Config"},
    };
    for (const auto& c : cases) {
        QLibrary lib(QStringLiteral(TOOLBOX_DIR "/") + QString::fromLatin1(c.file));
        ASSERT_TRUE(lib.load()) << c.file << ": " << lib.errorString().toStdString();
        auto text = reinterpret_cast<toolbox::TextFunction>(lib.resolve(toolbox::kTextFunction));
        auto icon = reinterpret_cast<toolbox::IconFunction>(lib.resolve(toolbox::kIconFunction));
        // These two must exist before they are called below, so a missing one ends the test; the
        // entry point is only looked up, never called.
        ASSERT_NE(text, nullptr) << c.file;
        ASSERT_NE(icon, nullptr) << c.file;
        EXPECT_NE(lib.resolve(toolbox::kEntryFunction), nullptr) << c.file;
        EXPECT_STREQ(text(toolbox::kTextSignature), "Tarvex Comm Manager\n") << c.file;
        EXPECT_STREQ(text(toolbox::kTextModels), c.models) << c.file;
        // Text id 3 and icon id 100 below stand for ids the library does not know: the answer is
        // null, not some other text or picture.
        EXPECT_EQ(text(3), nullptr);
        int size = 0;
        const unsigned char* png = icon(toolbox::kIconId, &size);
        ASSERT_NE(png, nullptr) << c.file;
        QImage img;
        ASSERT_TRUE(img.loadFromData(png, size, "PNG")) << c.file;
        EXPECT_EQ(img.size(), QSize(32, 32)) << c.file;
        EXPECT_EQ(icon(100, &size), nullptr);
        lib.unload();
    }
}

}  // namespace
