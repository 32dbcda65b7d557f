// Line calls off the window's thread: the call runs on the worker, the window's thread goes on
// with its events, the user's input during the call is dropped (never acted on afterwards),
// except on the controls that take it during a call.
#include "ui/line_call.h"

#include "tarvex.h"
#include "ui/dialog.h"

#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(LineCall, RunsOffTheWindowsThreadAndGivesItsResult) {
    const std::thread::id window = std::this_thread::get_id();
    std::thread::id ran;
    const int answer = ui::RunLineCall([&] {
        ran = std::this_thread::get_id();
        return 42;
    });
    EXPECT_EQ(answer, 42);
    EXPECT_NE(ran, window);
    // A call made from a call runs in place, on the same worker.
    std::thread::id inner;
    ui::RunLineCall([&] { ui::RunLineCall([&] { inner = std::this_thread::get_id(); }); });
    EXPECT_EQ(inner, ran);
    EXPECT_FALSE(ui::LineCallInProgress());
}

TEST(LineCall, InputDuringTheCallIsDroppedExceptOnTheControlsThatTakeIt) {
    QWidget window;
    auto* other = new QPushButton(QStringLiteral("Other"), &window);
    auto* stop = new QPushButton(QStringLiteral("Stop"), &window);
    stop->move(0, 40);
    ui::TakesInputDuringLineCalls(stop);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int otherClicks = 0, stopClicks = 0, otherClicksInCall = -1, stopClicksInCall = -1;
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherClicks; });
    QObject::connect(stop, &QPushButton::clicked, [&] { ++stopClicks; });

    std::atomic<bool> release{false};
    QTimer::singleShot(0, [&] {
        // From the window's thread while the call below runs.
        EXPECT_TRUE(ui::LineCallInProgress());
        QTest::mouseClick(other, Qt::LeftButton);
        QTest::mouseClick(stop, Qt::LeftButton);
        QCoreApplication::processEvents();
        otherClicksInCall = otherClicks;
        stopClicksInCall = stopClicks;
        release = true;
    });
    ui::RunLineCall([&] {
        while (!release) QThread::msleep(1);
    });
    EXPECT_EQ(otherClicksInCall, 0);
    EXPECT_EQ(stopClicksInCall, 1);
    // Nothing of the dropped click comes after the call either.
    QTest::qWait(100);
    EXPECT_EQ(otherClicks, 0);
    EXPECT_EQ(stopClicks, 1);
    EXPECT_TRUE(ui::TakesCommandNow(other));
}

}  // namespace

namespace {

// A link call on the window's thread, made by a window's handler (inside an event loop, a window
// open), is refused and reported with its name; the same call through RunLineCall goes through.
TEST(LineCall, ALinkCallOnTheWindowsThreadIsRefusedAndNamed) {
    std::vector<std::string> reported;
    ui::CheckLinkCallsOffWindowThread([&](const char* call) { reported.emplace_back(call); });
    TarvexContext ctx{};
    ASSERT_NE(Tarvex_Init(&ctx), 0);
    int32_t value = 100;
    int onWindowThread = -1, throughTheWorker = -1, outsideEveryLoop = -1;
    {
        ui::Dialog window;
        QEventLoop loop;  // as the program's own loop runs a window's handlers
        QTimer::singleShot(0, [&] {
            onWindowThread = Tarvex_DelayEx(&ctx, &value);
            throughTheWorker = ui::RunLineCall([&] { return Tarvex_DelayEx(&ctx, &value); });
            loop.quit();
        });
        loop.exec();
        outsideEveryLoop = Tarvex_DelayEx(&ctx, &value);
    }
    Tarvex_Done(&ctx);
    ui::CheckLinkCallsOffWindowThread(
        [](const char* call) { ADD_FAILURE() << call << " on the window's thread, not through ui::RunLineCall"; });
    EXPECT_EQ(onWindowThread, 0);
    EXPECT_NE(throughTheWorker, 0);
    EXPECT_NE(outsideEveryLoop, 0) << "a test's own step";
    EXPECT_EQ(reported, std::vector<std::string>{"Tarvex_DelayEx"});
}

}  // namespace
