/*
 * Answers the program's own command line and arranges the run that ends itself once the window has
 * painted. ReadCommandLineBeforeQt drops the words Qt will consume and hands the rest to
 * ReadCommandLine, which prints any answer and fills in the flags and exit code. The early pass
 * passes on only whether to run and the exit code, so the exit-when-shown flag has to be taken
 * from a ReadCommandLine call of its own. ExitWhenShown needs an existing application object,
 * because it hangs an event filter on it.
 */
#include "command_line.h"

#include "main_window.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>

#ifndef TARVEX_VERSION
#define TARVEX_VERSION "0"
#endif

namespace host {

namespace {

const char kUsage[] =
    "usage: TarvexApp [--exit-when-shown] [Qt options such as -platform offscreen]\n"
    "       TarvexApp --help | --version\n"
    "The communications manager for lines of data-collection terminals.\n"
    "  --exit-when-shown  end as \"Exit\" does once the main window has painted, after printing\n"
    "                     \"TarvexApp: \" and its caption (a start-up check for installed copies)\n"
    "  --help             show this text\n"
    "  --version          show the program's version\n";

// Waits for the first paint of the main window, then lets the queued Exit end the run.
class ShownWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter sits on the application and so sees events of many objects; the event type
        // and object name are tested before the cast.
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("TARVEXMANAGER")) {
            if (auto* window = qobject_cast<MainWindow*>(watched)) {
                // Removed at the first match, so later paints cannot queue a second Exit.
                qApp->removeEventFilter(this);
                QPointer<MainWindow> w(window);
                // After this paint has been delivered, not in the middle of it.
                QTimer::singleShot(0, qApp, [w] {
                    // The window may be destroyed before the timer fires; the QPointer is then
                    // null and nothing is printed or posted.
                    if (!w) return;
                    std::printf("TarvexApp: %s\n", w->windowTitle().toUtf8().constData());
                    std::fflush(stdout);
                    w->postCommand(kIdExit);
                });
                deleteLater();
            }
        }
        // False lets the event travel on, so the paint being watched for still takes place.
        return false;
    }
};

}  // namespace

bool ReadCommandLineBeforeQt(int argc, char** argv, int& exitCode) {
    // What QGuiApplication and QApplication take out of the command line themselves (with one
    // dash or two); the first group takes the next word as its value.
    static const char* const kQtWithValue[] = {
        "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "qwindowgeometry",
        "geometry", "qwindowtitle", "title", "qwindowicon", "icon", "display", "style", "stylesheet",
        "session", "name", "dialogs", "fn", "font", "bg", "background", "fg", "foreground", "btn",
        "button", "visual", "ncols", "cmap", "im", "inputstyle"};
    static const char* const kQtAlone[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};
    // Gives the bare option name, or an empty string for a word that is no option:
    // "--style=fusion" and "-style=fusion" both become "style", while "file" and a lone "-" give
    // nothing.
    auto qtName = [](const char* word) -> std::string {
        std::string w = word;
        if (w.rfind("--", 0) == 0) w.erase(0, 1);
        if (w.size() < 2 || w[0] != '-') return {};
        w.erase(0, 1);
        // -style=fusion and -stylesheet=file.qss carry their value.
        return w.substr(0, w.find('='));
    };
    QStringList ours{QStringLiteral("TarvexApp")};
    for (int i = 1; i < argc; ++i) {
        const std::string name = qtName(argv[i]);
        bool qt = false;
        for (const char* q : kQtAlone) qt = qt || name == q;
        for (const char* q : kQtWithValue) {
            if (name == q) {
                qt = true;
                // A value after "=" is part of this word; otherwise the next word is skipped too,
                // so "-platform offscreen" leaves neither word in ours. If the option comes last,
                // the index merely passes argc and the loop ends.
                if (!std::strchr(argv[i], '=')) ++i;
            }
        }
        if (!qt) ours << QString::fromLocal8Bit(argv[i]);
    }
    // Help or version count wherever they stand; otherwise the first wrong word ends the run.
    for (const QString& a : ours.mid(1)) {
        if (a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("--version")) {
            // Passing just this word keeps an earlier wrong word from being reported first: "--bad
            // --help" prints the help and exits with 0.
            exitCode = ReadCommandLine({ours.first(), a}).exitCode;
            return false;
        }
    }
    const CommandLine line = ReadCommandLine(ours);
    exitCode = line.exitCode;
    return line.run;
}

CommandLine ReadCommandLine(const QStringList& arguments) {
    CommandLine line;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            line.run = false;
            return line;
        }
        if (a == QLatin1String("--version")) {
            std::printf("TarvexApp %s\n", TARVEX_VERSION);
            line.run = false;
            return line;
        }
        if (a == QLatin1String("--exit-when-shown")) {
            line.exitWhenShown = true;
            continue;
        }
        if (a.startsWith(QLatin1Char('-')))
            std::fprintf(stderr, "TarvexApp: unknown option %s\n", a.toLocal8Bit().constData());
        else
            std::fprintf(stderr, "TarvexApp: unexpected argument %s\n", a.toLocal8Bit().constData());
        std::fputs(kUsage, stderr);
        line.run = false;
        line.exitCode = 2;
        return line;
    }
    return line;
}

// The application is the watcher's parent, so it is freed with it even if no window ever paints.
void ExitWhenShown() { qApp->installEventFilter(new ShownWatcher(qApp)); }

}  // namespace host
