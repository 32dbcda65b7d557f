// Reading ToolBox plug-ins from the folder "ToolBox" beside the program: which files are
// candidates, which candidates are plug-ins, and what each one declares. A library is loaded
// only for the moment it is read and unloaded at once.
#pragma once

#include <QImage>
#include <QLibrary>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <string_view>

namespace host {

// The folder the ToolBox window reads: "ToolBox" beside the program unless a test set another.
QString PluginFolder();
void SetPluginFolder(const QString& folder);  // empty: back to the program's own

// The candidates of a folder: plain files named "*.so" ("*.dll" on Windows; any case), as full
// paths. A missing folder has none.
QStringList CandidatePaths(const QString& folder);

// The rules on the two texts, as read from the library (at most 61 and 509 characters).
bool SignatureMatches(std::string_view string1);
// The part of string 2 before its first newline.
std::string_view ModelPart(std::string_view string2);
// Its TAB-separated pieces in order, up to the first empty one.
QStringList ModelNames(std::string_view string2);
// The text after the first newline, empty when there is none.
QString Description(std::string_view string2);

// A library loaded for one reading, drawing or start; unloaded when this goes.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const QString& path);
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool loaded() const { return loaded_; }
    QFunctionPointer resolve(const char* name);
    // The texts and the icon, copied out of the library; empty/null when it does not carry them.
    // A plug-in whose function throws carries nothing: faulty() tells so afterwards.
    std::string text(int id, int limit);
    QImage icon();
    bool faulty() const { return faulty_; }

private:
    QLibrary lib_;
    bool loaded_ = false;
    bool faulty_ = false;
};

// Runs a call into a plug-in: what the plug-in throws stays at this boundary. Empty when the
// call returned; otherwise what went wrong, as far as the exception tells.
template <class F>
QString CallPlugin(F&& call) {
    try {
        call();
        return {};
    } catch (const std::exception& e) {
        const QString what = QString::fromLocal8Bit(e.what());
        return what.isEmpty() ? QStringLiteral("an exception") : what;
    } catch (...) {
        return QStringLiteral("an exception of unknown type");
    }
}

struct PluginCandidate {
    bool isPlugin = false;
    QStringList models;
    QString description;
    QImage icon;
};

// Loads path, reads icon 101 and the strings 1 and 2, and unloads it. A file that cannot be
// loaded is no plug-in.
PluginCandidate ReadCandidate(const QString& path);

}  // namespace host
