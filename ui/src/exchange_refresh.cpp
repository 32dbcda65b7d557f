#include "ui/exchange_refresh.h"

#include "core/address.h"
#include "core/list_lines.h"
#include "ops/local_files.h"
#include "ops/terminal_refresh.h"
#include "ui/exchange_lines.h"
#include "ui/line_call.h"
#include "ui/line_list.h"
#include "ui/refresh_dialog.h"

#include <QScrollBar>

namespace ui {

namespace {

// Shows a line the refresh just added at once, while the refresh goes on. A line that went in
// below the visible lines changes nothing on screen, so that paint waits for the next step.
void ShowAtOnce(LineList* list, int added) {
    // The scroll bar's value is the top line as last laid out; asking the list for its top line
    // would lay all lines out again for every line added.
    if (added <= list->verticalScrollBar()->value() + list->visibleLines())
        list->viewport()->repaint();
}

void SelectFirst(LineList* list) {
    if (list->count() > 0) list->setSelectedLine(0);
}

std::string LocalLineOf(const ops::LocalFile& f) {
    return core::LocalLine(f.name, f.month, f.day, f.year, f.size);
}

class TerminalRefreshWork : public RefreshDialog::Work {
public:
    explicit TerminalRefreshWork(const TerminalRefreshSetup& setup) : s_(setup) {}

    void open(RefreshDialog& dialog) override {
        s_.list->clearLines();
        dialog.showItem(QString());
    }

    bool step(RefreshDialog& dialog) override {
        if (index_ >= core::kAddressCount) return false;
        const int i = index_++;
        if (s_.addressFlags[i] != 0) refreshAddress(dialog, core::AddressLetter(i));
        return true;
    }

    void finish(RefreshDialog&) override { SelectFirst(s_.list); }

private:
    void refreshAddress(RefreshDialog& dialog, char letter) {
        dialog.showItem(QString(QLatin1Char(letter)));
        // The line calls run off the window's thread, so that a silent terminal's time-out
        // does not freeze the window; the auto-baud question in between stays on it.
        const auto askVersion = [&] { return RunLineCall([&] { return ops::QueryVersion(s_.ctx, letter); }); };
        ops::VersionAnswer version = askVersion();
        if (version.status != TARVEX_OK && s_.afterSilentVersion && s_.afterSilentVersion(letter))
            version = askVersion();
        const bool answered = version.status == TARVEX_OK;
        ShowAtOnce(s_.list, s_.list->addLine(FromBytes(
                                core::TerminalHeaderLine(letter, answered ? version.text : ""))));
        if (!answered) return;
        LineList* list = s_.list;
        RunLineCall([&] {
            ops::ListTerminalFiles(
                s_.ctx, letter,
                [&](const ops::TerminalFile& file) {
                    const std::string line =
                        file.info.exists()
                            ? core::TerminalFileLine(letter, file.name, file.info.inUse(), file.info.info)
                            : core::TerminalFileLine(letter, file.name);
                    // Each line shows as it comes, in order, before the call is over.
                    OnWindowThread(list, [list, line] { ShowAtOnce(list, list->addLine(FromBytes(line))); });
                },
                s_.pause);
        });
    }

    TerminalRefreshSetup s_;
    int index_ = 0;
};

class LocalRefreshWork : public RefreshDialog::Work {
public:
    LocalRefreshWork(LineList* list, std::string directory)
        : list_(list), directory_(std::move(directory)) {}

    void open(RefreshDialog& dialog) override {
        list_->clearLines();
        dialog.showItem(QString());
    }
    void start(RefreshDialog&) override { listing_.open(directory_); }
    bool step(RefreshDialog& dialog) override {
        ops::LocalFile file;
        if (!listing_.next(file)) return false;
        dialog.showItem(FromBytes(file.name));
        ShowAtOnce(list_, list_->addLine(FromBytes(LocalLineOf(file))));
        return true;
    }
    void finish(RefreshDialog&) override { SelectFirst(list_); }

private:
    LineList* list_;
    std::string directory_;
    ops::LocalDirectoryListing listing_;
};

}  // namespace

void RunTerminalRefresh(QWidget* owner, const QPoint& topLeft, const TerminalRefreshSetup& setup) {
    if (!setup.list || !setup.addressFlags) return;
    TerminalRefreshWork work(setup);
    RefreshDialog dialog(owner, topLeft, work, setup.startWaitMs);
    dialog.exec();
}

void RunLocalRefresh(QWidget* owner, const QPoint& topLeft, LineList* list,
                     const std::string& directory, int startWaitMs) {
    if (!list) return;
    LocalRefreshWork work(list, directory);
    RefreshDialog dialog(owner, topLeft, work, startWaitMs);
    dialog.exec();
}

std::string LocalLineOfPath(const std::string& path) {
    const auto file = ops::LookUpLocalFile(path);
    return file ? LocalLineOf(*file) : std::string();
}

}  // namespace ui
