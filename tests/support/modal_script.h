// Answers the modal windows a test provokes, in order.
//
//   testsupport::ModalScript script;
//   script.press("Exit", "Yes")                    // when a modal window captioned "Exit" opens,
//                                                  // press its button "Yes" ('&' ignored)
//         .run("Location", [](QWidget* w) { ... }); // or run a lambda on it (it closes it itself)
//   window.command(1020);                           // provokes them
//   EXPECT_TRUE(script.finish());                   // every step was used
//
// A modal window the script does not expect (nothing queued, or another caption) is a test
// failure and is closed (done(2) for dialogs). A handler whose checks fail has its window closed
// too, so a failed check never leaves the test waiting on an open dialog. Link the test with
// tarvex_test_support; its main() runs the tests offscreen inside a QApplication.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

class QAbstractButton;
class QWidget;

namespace testsupport {

class ModalScript : public QObject {
public:
    using Handler = std::function<void(QWidget*)>;

    ModalScript();
    ~ModalScript() override;  // a step never used is a failure

    ModalScript& press(const QString& caption, const QString& buttonText);
    ModalScript& run(const QString& caption, Handler handler);

    int pending() const { return static_cast<int>(steps_.size()); }
    int unexpected() const { return unexpected_; }  // modal windows nobody expected
    // Waits (running the event loop) until every step was used; true when they were.
    bool finish(int timeoutMs = 5000);

private:
    struct Step {
        QString caption;
        Handler handler;
    };
    void poll();

    std::deque<Step> steps_;
    QPointer<QWidget> handled_;  // the modal window handled last, while it stays open
    // Every modal window handled, while it stays open. One handled under another (a progress
    // window under its message box) comes back to the top when that one closes and may stay
    // there a while before it closes too: it is a step only when the next step names it.
    std::vector<QPointer<QWidget>> open_;
    QTimer timer_;
    int unexpected_ = 0;
};

// The first button in w whose text, without '&', is text; nullptr when none.
QAbstractButton* findButton(QWidget* w, const QString& text);
// Closes a window as the script does with an unexpected one.
void closeWindow(QWidget* w);
// Runs the event loop until pred holds or timeoutMs passes; pred's value.
bool waitFor(const std::function<bool()>& pred, int timeoutMs = 5000);

}  // namespace testsupport
