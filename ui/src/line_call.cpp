#include "ui/line_call.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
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

    ~LineWorker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

private:
    LineWorker() : thread_([this] { run(); }) {}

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

bool TakesInput(QObject* o) {
    for (QObject* p = o; p; p = p->parent()) {
        if (p->property(kTakesInput).toBool()) return true;
        if (auto* w = qobject_cast<QWidget*>(p); w && w->isWindow()) break;
    }
    return false;
}

// Holds back the user's input while a call runs, as a blocked thread did: the input waits and
// is delivered, in its order, once the call is over.
class InputHold : public QObject {
public:
    InputHold() { qApp->installEventFilter(this); }
    ~InputHold() override {
        qApp->removeEventFilter(this);
        for (Held& h : held_)
            if (h.receiver) QCoreApplication::postEvent(h.receiver, h.event.release());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (!holds(watched, e)) return false;
        held_.push_back({watched, std::unique_ptr<QEvent>(e->clone())});
        return true;
    }

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };

    static bool holds(QObject* watched, QEvent* e) {
        // The window system's windows pass their input on to the widget it is for: decided there.
        if (!watched->isWidgetType()) return false;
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
                return !TakesInput(watched);
            case QEvent::Close:
                // A window closed by the user waits for the call; one closed by the program
                // (done(), a test's script) goes as always.
                return e->spontaneous() && !TakesInput(watched);
            default:
                return false;
        }
    }

    std::vector<Held> held_;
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
        InputHold hold;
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

bool LineCallInProgress() { return g_depth > 0; }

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
