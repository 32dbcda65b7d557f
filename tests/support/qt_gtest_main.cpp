// main() of every window test: offscreen, whatever the environment says (test discovery runs
// the program too), inside one QApplication for the whole run.
#include "ui/line_call.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt wants a private runtime folder; a test machine often has none.
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        const std::string dir = "/tmp/tarvex-test-runtime-" + std::to_string(getuid());
        if (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    // The journal and the windows' line locks go to a state folder of this run's own: the
    // user's own is left alone, and the suite of another build tree, running the same port
    // numbers at the same time, does not find its lines held by us.
    std::string state = (std::filesystem::temp_directory_path() / "tarvex-test-state-XXXXXX").string();
    if (!mkdtemp(state.data())) {
        std::perror("state folder");
        return 1;
    }
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    // A link call on the window's thread while a window is open fails the test that made it.
    ui::CheckLinkCallsOffWindowThread(
        [](const char* call) { ADD_FAILURE() << call << " on the window's thread, not through ui::RunLineCall"; });
    const int failed = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(state, ec);
    return failed;
}
