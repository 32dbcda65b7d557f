// main() of every window test: offscreen, whatever the environment says (test discovery runs
// the program too), inside one QApplication for the whole run.
#include "ui/line_call.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
#ifndef _WIN32
    // Qt wants a private runtime folder; a test machine often has none.
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        const std::string dir = "/tmp/tarvex-test-runtime-" + std::to_string(getuid());
        if (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
#endif
    // The journal and the windows' line locks go to a state folder of this run's own: the
    // user's own is left alone, and the suite of another build tree, running the same port
    // numbers at the same time, does not find its lines held by us.
    QTemporaryDir state(QDir::tempPath() + QStringLiteral("/tarvex-test-state-XXXXXX"));
    if (!state.isValid()) {
        std::perror("state folder");
        return 1;
    }
#ifdef _WIN32
    // Windows keeps the state under %LOCALAPPDATA% only.
    qputenv("LOCALAPPDATA", QDir::toNativeSeparators(state.path()).toLocal8Bit());
#else
    qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
#endif
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    // A link call on the window's thread while a window is open fails the test that made it.
    ui::CheckLinkCallsOffWindowThread(
        [](const char* call) { ADD_FAILURE() << call << " on the window's thread, not through ui::RunLineCall"; });
    return RUN_ALL_TESTS();
}
