#include "ops/journal.h"

#include "core/address.h"
#include "core/history.h"
#include "core/safe_text.h"
#include "ops/poll_file.h"
#include "ops/state_folder.h"

// Header-only use of the logging library and its formatter: the program carries no extra
// shared library, and the Windows build needs none either.
#ifndef FMT_HEADER_ONLY
#define FMT_HEADER_ONLY
#endif
#ifndef SPDLOG_FMT_EXTERNAL
#define SPDLOG_FMT_EXTERNAL
#endif
#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include <chrono>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace ops {

namespace {

// A field holds no TAB, CR or LF once written (each line is one entry) and no ESC or other
// control byte reaches whoever reads the log on a terminal: they are written as `ls -b` would.
std::string OneLine(std::string_view text) { return core::EscapeControls(text); }

bool IsAddress(char c) { return core::AddressIndexChecked(c) >= 0; }

// How long a line waits for another program's line (and the rotation it may bring).
constexpr auto kJournalLockWait = std::chrono::seconds(10);

// Held across one line's write and the rotation it may bring, by every program that writes the
// journal: two rotating at once would rename each other's files away. The lock is on
// journal.lock beside the log, which is never renamed, and goes with its holder however it ends.
class RotationLock {
public:
    explicit RotationLock(const std::filesystem::path& log) {
        std::filesystem::path name = log;
        name.replace_extension(".lock");
        std::string why;
        handle_ = detail::OpenAppending(name.string(), &why);
        if (!handle_) return;
        const auto deadline = std::chrono::steady_clock::now() + kJournalLockWait;
        for (;;) {
            bool held = false;
            if (detail::TryLockPoll(handle_, &held, &why)) {
                locked_ = true;
                return;
            }
            if (!held || std::chrono::steady_clock::now() >= deadline) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~RotationLock() {
        if (!handle_) return;
        if (locked_) detail::UnlockPoll(handle_);
        bool ok = true;
        detail::ClosePoll(handle_, &ok);
    }
    RotationLock(const RotationLock&) = delete;
    RotationLock& operator=(const RotationLock&) = delete;
    bool locked() const { return locked_; }

private:
    detail::PollHandle* handle_ = nullptr;
    bool locked_ = false;
};

}  // namespace

Journal::Journal(std::filesystem::path folder, std::string program, std::size_t maxBytes,
                 std::size_t keptFiles)
    : file_(std::move(folder) / "journal.log"), program_(std::move(program)), maxBytes_(maxBytes),
      keptFiles_(keptFiles) {}

std::string JournalEntry(std::string_view program, std::string_view location, char address,
                         std::string_view historyLine) {
    const char kind = historyLine.empty() ? ' ' : historyLine.front();
    const std::string_view text = historyLine.empty() ? historyLine : historyLine.substr(1);
    std::string entry = OneLine(program);
    entry += '\t';
    entry += OneLine(location);
    entry += '\t';
    entry += address ? std::string(1, address) : std::string("-");
    entry += '\t';
    entry += core::HistoryLabel(kind);
    entry += '\t';
    entry += OneLine(text);
    return entry;
}

bool Journal::append(std::string_view location, char address, std::string_view historyLine) {
    const std::string entry = JournalEntry(program_, location, address, historyLine);
    std::lock_guard<std::mutex> hold(mutex_);
    try {
        std::error_code ec;
        std::filesystem::create_directories(file_.parent_path(), ec);
        const RotationLock rotation(file_);
        if (!rotation.locked()) return false;
        // Opened for each line and closed again: the window and several tarvex runs append to
        // the same file, and each sees the size the others left before it decides to rotate.
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_st>(file_.string(), maxBytes_,
                                                                            keptFiles_);
        spdlog::logger logger("journal", std::move(sink));
        logger.set_pattern("%Y-%m-%d %H:%M:%S\t%v");
        logger.info("{}", entry);
        logger.flush();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool Journal::appendExchange(std::string_view location, char address, const std::optional<std::string>& sent,
                             const std::optional<std::string>& received, int status) {
    bool ok = true;
    if (sent) ok = append(location, address, core::HistoryLine(core::kHistorySent, *sent)) && ok;
    if (received) ok = append(location, address, core::HistoryLine(core::kHistoryReceived, *received)) && ok;
    const std::string statusLine = core::StatusLine(status);
    if (!statusLine.empty()) ok = append(location, address, statusLine) && ok;
    return ok;
}

Journal* ProcessJournal(std::string_view program) {
    // The state folder is looked up on every call, so a journal follows a change of
    // XDG_STATE_HOME; journals handed out earlier stay valid for the life of the process.
    static std::mutex mutex;
    static std::vector<std::unique_ptr<Journal>> journals;
    const std::filesystem::path folder = StateFolder();
    if (folder.empty()) return nullptr;
    const std::filesystem::path file = folder / "journal.log";
    std::lock_guard<std::mutex> hold(mutex);
    if (journals.empty() || journals.back()->file() != file)
        journals.push_back(std::make_unique<Journal>(folder, std::string(program)));
    return journals.back().get();
}

char AddressOfHistoryText(std::string_view text) {
    for (std::size_t at = text.find(":\\"); at != std::string_view::npos; at = text.find(":\\", at + 1)) {
        if (at == 0 || !IsAddress(text[at - 1])) continue;
        if (at == 1 || text[at - 2] == ' ') return text[at - 1];
    }
    const std::size_t blank = text.find_last_of(' ');
    if (blank != std::string_view::npos && blank + 2 == text.size() && IsAddress(text.back()))
        return text.back();
    return '\0';
}

}  // namespace ops
