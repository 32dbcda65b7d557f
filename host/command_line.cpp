#include "command_line.h"

#include "main_window.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <cstdio>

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
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("TARVEXMANAGER")) {
            if (auto* window = qobject_cast<MainWindow*>(watched)) {
                qApp->removeEventFilter(this);
                QPointer<MainWindow> w(window);
                // After this paint has been delivered, not in the middle of it.
                QTimer::singleShot(0, qApp, [w] {
                    if (!w) return;
                    std::printf("TarvexApp: %s\n", w->windowTitle().toUtf8().constData());
                    std::fflush(stdout);
                    w->postCommand(kIdExit);
                });
                deleteLater();
            }
        }
        return false;
    }
};

}  // namespace

bool AnswerHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QLatin1String a(argv[i]);
        if (a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("--version")) {
            QStringList words{QStringLiteral("TarvexApp"), QString(a)};
            return !ReadCommandLine(words).run;
        }
    }
    return false;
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

void ExitWhenShown() { qApp->installEventFilter(new ShownWatcher(qApp)); }

}  // namespace host
