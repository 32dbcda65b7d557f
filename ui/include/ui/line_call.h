// Line calls from the windows run off the window's thread. A link call may wait seconds for a
// silent terminal; on the window's thread that froze the window (no painting, no accessibility
// answers, Stop not taken). RunLineCall hands the call to the one line worker and waits for it in
// a local event loop: the windows keep painting and answering, timers keep ticking (their busy
// flags keep them out of a call in progress, as before), and the user's input that arrives
// meanwhile is dropped, as the busy window dropped it, never replayed after the call: the window
// may be in another state by then (a second copy started by a double click's second click, a
// Disconnect under a copy window). Only the controls that must act during a call (a progress
// window's Stop) take it; they raise a flag that the window reads after the call. The commands
// that come without an event (an accessibility "Press", a click a timer delivers) take the same
// gate: a window routes them through TakesCommandNow.
//
// The calls stay one at a time and in their order: the worker is one thread, and the caller waits
// for each call before it makes the next, exactly as it did when the call blocked.
#pragma once

#include "ui/export.h"

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QWidget;

namespace ui {

// Runs work on the line worker and returns when it is done, the windows alive meanwhile. Called
// from the worker itself (a call inside a call), it runs work at once.
TARVEX_UI_API void RunOnLineWorker(const std::function<void()>& work);

template <class F>
auto RunLineCall(F&& call) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
        RunOnLineWorker([&call] { call(); });
    } else {
        std::optional<R> result;
        RunOnLineWorker([&call, &result] { result.emplace(call()); });
        return std::move(*result);
    }
}

// Queues work on the line worker behind what is queued already and returns at once: for what a
// window that is going away gives back to the line.
void PostToLineWorker(std::function<void()> work);

// True while a line call of the window's thread is in progress.
TARVEX_UI_API bool LineCallInProgress();

// w (and what it holds) takes the user's input while a line call is in progress: clicks and
// keys reach it. Meant for Stop buttons and the like, whose command only marks a request.
TARVEX_UI_API void TakesInputDuringLineCalls(QWidget* w);

// The frame's close box of window acts during a line call (a copy or polling window, whose
// close box is Stop). Any other window's close box waits for the end of the call.
TARVEX_UI_API void CloseBoxActsDuringLineCalls(QWidget* window);

// True when a command from source may act now: no line call is in progress, or source takes
// input during calls; and no modal window other than its own is up over it.
TARVEX_UI_API bool TakesCommandNow(const QWidget* source);
// True when a modal window other than w's own (or one of w's) is up: w takes no input.
TARVEX_UI_API bool BlockedByModalWindow(const QWidget* w);

// The check that no link call runs on the window's thread while a window is open (a call there
// would freeze the windows for its whole time-out): the link library asks it before each call
// that can use the line; a call on the window's thread, not through RunLineCall, is refused
// (TARVEX_ERROR, or 0 for a set-up call) and given to report with its name. Debug builds put it
// in place with the first window and end the program on such a call; the window tests report
// it as a failure of the test. Calls before the first window opens and after the last one has
// closed (the program's start and end) pass, and so do calls made outside every event loop (a
// window test's own steps; the program's windows always run inside one).
TARVEX_UI_API void CheckLinkCallsOffWindowThread(std::function<void(const char* call)> report);
// The Dialog base counts the open windows for the check.
TARVEX_UI_API void NoteWindowOpen(int change);

// Runs f on the window's thread, queued behind its events: for a call's callbacks that touch
// windows. From the window's thread itself f runs at once.
TARVEX_UI_API void OnWindowThread(QWidget* context, std::function<void()> f);

}  // namespace ui
