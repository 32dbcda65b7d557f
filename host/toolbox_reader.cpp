/*
 * Finds library files in a folder, loads each for a single reading and decides from its icon and
 * two texts whether it is a plug-in. ReadCandidate drives this: a LoadedLibrary copies icon and
 * texts out through CallPlugin, then the string helpers split and test the copies. The views those
 * helpers return point into the caller's text, so that text must outlive them.
 */
#include "toolbox_reader.h"

#include "toolbox_plugin.h"
#include "ui/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstring>

namespace host {

namespace {
QString& folderOverride() {
    static QString folder;
    return folder;
}

std::string_view cutAtNewline(std::string_view s) {
    const auto n = s.find('\n');
    return n == std::string_view::npos ? s : s.substr(0, n);
}
}  // namespace

QString PluginFolder() {
    if (!folderOverride().isEmpty()) return folderOverride();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/ToolBox");
}

void SetPluginFolder(const QString& folder) {
    folderOverride() = folder;
}

QStringList CandidatePaths(const QString& folder) {
    QDir dir(folder);
    // An empty path needs its own test, because QDir takes it as the current directory, which
    // exists.
    if (folder.isEmpty() || !dir.exists()) return {};
    const QFileInfoList entries =
        dir.entryInfoList({QString::fromLatin1(ui::PluginFilePattern())}, QDir::Files | QDir::Readable, QDir::Name);
    QStringList out;
    for (const QFileInfo& e : entries) out << e.absoluteFilePath();
    return out;
}

bool SignatureMatches(std::string_view string1) {
    return cutAtNewline(string1) == toolbox::kSignature;
}

std::string_view ModelPart(std::string_view string2) {
    return cutAtNewline(string2);
}

// "KV45\tKV450\t\nClock" gives "KV45" and "KV450": the newline ends the part, and the empty piece
// ends the loop. A leading TAB therefore gives no names at all, even if others follow.
QStringList ModelNames(std::string_view string2) {
    QStringList names;
    std::string_view rest = ModelPart(string2);
    while (!rest.empty()) {
        const auto tab = rest.find('\t');
        const std::string_view piece = rest.substr(0, tab);
        if (piece.empty()) break;  // a trailing TAB ends the list
        names << QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size()));
        if (tab == std::string_view::npos) break;
        rest.remove_prefix(tab + 1);
    }
    return names;
}

// Only the first newline separates, so later ones stay in the description.
QString Description(std::string_view string2) {
    const auto n = string2.find('\n');
    if (n == std::string_view::npos) return {};
    const std::string_view d = string2.substr(n + 1);
    return QString::fromUtf8(d.data(), static_cast<qsizetype>(d.size()));
}

LoadedLibrary::LoadedLibrary(const QString& path) : lib_(path) {
    // Every symbol bound now: a library that lacks one fails here rather than in the middle of
    // a call.
    lib_.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    loaded_ = lib_.load();
}

LoadedLibrary::~LoadedLibrary() {
    if (loaded_) lib_.unload();
}

QFunctionPointer LoadedLibrary::resolve(const char* name) {
    // QLibrary::resolve would try to load the library again by itself; the test keeps a failed
    // load final.
    return loaded_ ? lib_.resolve(name) : nullptr;
}

std::string LoadedLibrary::text(int id, int limit) {
    const auto f = reinterpret_cast<toolbox::TextFunction>(resolve(toolbox::kTextFunction));
    if (!f) return {};
    std::string out;
    // The copy is made inside the guarded call too, so the plug-in's pointer is not used after it.
    // strnlen stops at limit, so a text with no terminator by then is cut there.
    const QString failed = CallPlugin([&] {
        const char* t = f(id);
        if (t) out.assign(t, strnlen(t, static_cast<std::size_t>(limit)));
    });
    if (!failed.isEmpty()) {
        // Nothing clears this again, so one throw marks the whole reading, whatever later calls
        // return.
        faulty_ = true;
        return {};
    }
    return out;
}

QImage LoadedLibrary::icon() {
    const auto f = reinterpret_cast<toolbox::IconFunction>(resolve(toolbox::kIconFunction));
    if (!f) return {};
    int size = 0;
    const unsigned char* bytes = nullptr;
    if (!CallPlugin([&] { bytes = f(toolbox::kIconId, &size); }).isEmpty()) {
        faulty_ = true;
        return {};
    }
    if (!bytes || size <= 0) return {};
    QImage img;
    // fromData copies, so the image outlives the library.
    img.loadFromData(bytes, size, "PNG");
    return img;
}

PluginCandidate ReadCandidate(const QString& path) {
    PluginCandidate c;
    LoadedLibrary lib(path);
    if (!lib.loaded()) return c;
    // Icon and both texts are read before the verdict, since faulty() speaks only for calls
    // already made.
    c.icon = lib.icon();
    const std::string s1 = lib.text(toolbox::kTextSignature, toolbox::kSignatureRead);
    const std::string s2 = lib.text(toolbox::kTextModels, toolbox::kModelsRead);
    // One that throws while it is read is no plug-in: it is ignored like one without its texts.
    c.isPlugin = !lib.faulty() && !c.icon.isNull() && !ModelPart(s2).empty() && SignatureMatches(s1);
    if (c.isPlugin) {
        c.models = ModelNames(s2);
        c.description = Description(s2);
    }
    return c;
}

}  // namespace host
