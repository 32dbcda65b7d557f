#include "ui/line_call.h"

#include "tarvex.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ui {

namespace {

constexpr const char* kTakesInput = "tarvexTakesInputDuringLineCalls";
constexpr const char* kCloseBoxActs = "tarvexCloseBoxActsDuringLineCalls";

// The one thread every line call of the process runs on.
class LineWorker {
public:
    static LineWorker& instance() {
        static LineWorker worker;
        return worker;
    }

    bool onWorker() const { return std::this_thread::get_id() == thread_.get_id(); }

    // Queues work; the worker runs the jobs one after the other, in the order given.
    void post(std::function<void()> work) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(work));
        }
        wake_.notify_one();
    }

    // Ends the thread. Called when the application object goes (the
    // line calls run inline without one), while the program's main function still runs: a
    // thread joined later, from the library's static clean-up at process exit, may never be
    // seen to end (on Windows the system has ended it already and its end is never reported).
    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

    ~LineWorker() { stop(); }

private:
    LineWorker() : thread_([this] { run(); }) {
        qAddPostRoutine([] { instance().stop(); });
    }

    void run() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
                if (quit_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool quit_ = false;
    std::thread thread_;
};

int g_depth = 0;  // line calls of the window's thread in progress (nested through the local loop)
int g_windows = 0;  // Dialogs that exist (window's thread only)

std::function<void(const char*)>& CheckReport() {
    static std::function<void(const char*)> report;
    return report;
}

int TARVEX_CALL CheckLinkCall(const char* call) {
    // The worker's calls, the library's own threads' and any other thread's pass; so does the
    // window's thread while no window is open, and outside every event loop (before the
    // program's loop starts; a test's own steps).
    if (!qApp || QThread::currentThread() != qApp->thread() || g_windows == 0) return 0;
    if (QThread::currentThread()->loopLevel() == 0) return 0;
    if (const auto& report = CheckReport()) report(call ? call : "a link call");
    return 1;
}

bool TakesInput(const QObject* o) {
    for (const QObject* p = o; p; p = p->parent()) {
        if (p->property(kTakesInput).toBool()) return true;
        if (auto* w = qobject_cast<const QWidget*>(p); w && w->isWindow()) break;
    }
    return false;
}

// Drops the user's input while a call runs, as the busy window did before the calls left its
// thread: a click or key that came during a call is never acted on later, when the window may
// be in another state (a second copy started by the second click of a double click, a
// Disconnect under a copy window that came up meanwhile). The controls that take input during a
// call (Stop) get it at once. The frame's close box of a window that takes it during a call
// (a copy or polling window, where it is Stop) acts at once too; any other window's close
// waits for the end of the call and is then given to the window, unless a modal window has come
// up over it meanwhile.
class InputGate : public QObject {
public:
    InputGate() { qApp->installEventFilter(this); }
    ~InputGate() override {
        qApp->removeEventFilter(this);
        for (const QPointer<QWidget>& w : closes_) {
            QMetaObject::invokeMethod(
                qApp,
                [w] {
                    if (w && w->isVisible() && !LineCallInProgress() && !BlockedByModalWindow(w)) w->close();
                },
                Qt::QueuedConnection);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The window system's windows pass their input on to the widget it is for: decided there.
        if (!watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::Wheel:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::ContextMenu:
                return !TakesInput(w);
            case QEvent::Close: {
                // A window closed by the program (done(), a test's script) goes as always.
                if (!e->spontaneous() || w->window()->property(kCloseBoxActs).toBool()) return false;
                // Refused, so that the window stays where it is: an accepted close event that
                // never reached the window would still hide it and end its exec().
                e->ignore();
                if (!closes_.contains(w)) closes_.push_back(w);
                return true;
            }
            default:
                return false;
        }
    }

private:
    QList<QPointer<QWidget>> closes_;
};

}  // namespace

void RunOnLineWorker(const std::function<void()>& work) {
    LineWorker& worker = LineWorker::instance();
    if (worker.onWorker() || !qApp || QThread::currentThread() != qApp->thread()) {
        work();
        return;
    }
    std::exception_ptr failure;
    std::mutex m;
    bool done = false;
    QEventLoop loop;
    QPointer<QEventLoop> guard(&loop);
    worker.post([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(m);
            done = true;
        }
        QMetaObject::invokeMethod(qApp, [guard] { if (guard) guard->quit(); }, Qt::QueuedConnection);
    });
    ++g_depth;
    {
        InputGate gate;
        // The loop ends on the worker's quit, which it posts after everything the call posted
        // to the windows (lines to show): those are shown before the call returns.
        bool over = false;
        while (!over) {
            loop.exec();
            std::lock_guard<std::mutex> lock(m);
            over = done;
        }
    }
    --g_depth;
    if (failure) std::rethrow_exception(failure);
}

void PostToLineWorker(std::function<void()> work) {
    LineWorker& worker = LineWorker::instance();
    if (worker.onWorker()) {
        work();
        return;
    }
    worker.post([work = std::move(work)] {
        try {
            work();
        } catch (...) {
            // Nobody waits for it: a failure has nowhere to go.
        }
    });
}

bool LineCallInProgress() { return g_depth > 0; }

bool BlockedByModalWindow(const QWidget* w) {
    if (!w || !qApp) return false;
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != w->window() && !modal->isAncestorOf(w);
}

bool TakesCommandNow(const QWidget* source) {
    if (BlockedByModalWindow(source)) return false;
    return !LineCallInProgress() || TakesInput(source);
}

void CheckLinkCallsOffWindowThread(std::function<void(const char* call)> report) {
    CheckReport() = std::move(report);
    Tarvex_SetCallCheck(&CheckLinkCall);
}

void NoteWindowOpen(int change) {
    g_windows += change;
#ifndef NDEBUG
    static const bool checked = [] {
        if (!CheckReport())
            CheckLinkCallsOffWindowThread([](const char* call) {
                qFatal("%s on the window's thread: line calls go through ui::RunLineCall", call);
            });
        return true;
    }();
    (void)checked;
#endif
}

void CloseBoxActsDuringLineCalls(QWidget* window) {
    if (window) window->setProperty(kCloseBoxActs, true);
}

void TakesInputDuringLineCalls(QWidget* w) {
    if (w) w->setProperty(kTakesInput, true);
}

void OnWindowThread(QWidget* context, std::function<void()> f) {
    if (!qApp || QThread::currentThread() == qApp->thread()) {
        f();
        return;
    }
    QMetaObject::invokeMethod(context ? static_cast<QObject*>(context) : qApp, std::move(f), Qt::QueuedConnection);
}

}  // namespace ui
