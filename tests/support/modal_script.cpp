/*
 * A timer looks every 10 ms for the active modal window and compares its title with the front of a
 * queue of steps. A match takes the step off the queue and runs its handler; a window neither
 * expected nor handled before is reported as a test failure and closed. This works only while an
 * event loop runs, such as a dialog's own exec() or waitFor(). Handled windows are remembered
 * while open, so that one is not taken for a new one.
 */
#include "modal_script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace testsupport {

namespace {
int failedParts() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return 0;
    const testing::TestResult* r = info->result();
    int n = 0;
    for (int i = 0; i < r->total_part_count(); ++i) n += r->GetTestPartResult(i).failed() ? 1 : 0;
    return n;
}

QString plain(QString s) {
    return s.remove(QLatin1Char('&'));
}
}  // namespace

QAbstractButton* findButton(QWidget* w, const QString& text) {
    if (!w) return nullptr;
    const auto buttons = w->findChildren<QAbstractButton*>();
    for (QAbstractButton* b : buttons) {
        if (plain(b->text()) == plain(text)) return b;
    }
    return nullptr;
}

void closeWindow(QWidget* w) {
    if (!w) return;
    // done() ends exec() with 2, which is neither QDialog's Rejected (0) nor its Accepted (1).
    if (auto* d = qobject_cast<QDialog*>(w))
        d->done(2);
    else
        w->close();
}

bool waitFor(const std::function<bool()>& pred, int timeoutMs) {
    return QTest::qWaitFor(pred, timeoutMs);
}

ModalScript::ModalScript() {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start();
}

ModalScript::~ModalScript() {
    timer_.stop();
    for (const Step& s : steps_) ADD_FAILURE() << "modal window \"" << s.caption.toStdString() << "\" never opened";
}

ModalScript& ModalScript::press(const QString& caption, const QString& buttonText) {
    // The text is captured by value because the handler runs after press() has returned.
    return run(caption, [buttonText](QWidget* w) {
        QAbstractButton* b = findButton(w, buttonText);
        ASSERT_NE(b, nullptr) << "no button \"" << buttonText.toStdString() << "\" in \""
                              << w->windowTitle().toStdString() << "\"";
        b->click();
    });
}

ModalScript& ModalScript::run(const QString& caption, Handler handler) {
    steps_.push_back(Step{caption, std::move(handler)});
    return *this;
}

bool ModalScript::finish(int timeoutMs) {
    // A step leaves the queue before its handler runs, so true does not mean that the last window
    // has closed.
    return waitFor([this] { return steps_.empty(); }, timeoutMs);
}

void ModalScript::poll() {
    // Forgetting a hidden window lets the same widget count as new when it is shown again.
    if (handled_ && !handled_->isVisible()) handled_ = nullptr;
    open_.erase(std::remove_if(open_.begin(), open_.end(), [](const QPointer<QWidget>& h) { return !h || !h->isVisible(); }),
                open_.end());
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible() || w == handled_) return;
    const bool back = std::find(open_.begin(), open_.end(), w) != open_.end();
    if (back && (steps_.empty() || steps_.front().caption != w->windowTitle())) return;
    // Handlers run from a timer so that the window's own exec() is already running.
    if (steps_.empty() || steps_.front().caption != w->windowTitle()) {
        ++unexpected_;
        ADD_FAILURE() << "unexpected modal window \"" << w->windowTitle().toStdString() << "\""
                      << (steps_.empty() ? std::string() : ", expected \"" + steps_.front().caption.toStdString() + "\"");
        closeWindow(w);
        return;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    handled_ = w;
    if (!back) open_.push_back(w);
    // A failed ASSERT in the handler only returns from it, so comparing the failure counts before
    // and after tells whether it went wrong. guard turns null if the handler deleted the window.
    const int before = failedParts();
    QPointer<QWidget> guard(w);
    step.handler(w);
    if (failedParts() > before && guard && guard->isVisible()) closeWindow(guard);
}

}  // namespace testsupport
