/*
 * Takes one location's line through lock, library start, connect and, for a modem, dial, and
 * undoes those steps in reverse. open() sets a flag after each step that succeeds, and close()
 * reads the flags, so a run that failed halfway gives back just what it got. The remaining methods
 * turn failures into a report and an exit code, telling a lost line from a terminal that failed.
 */
#include "session.h"

#include "core/history.h"
#include "core/list_lines.h"
#include "core/status.h"
#include "core/terminal_model.h"
#include "ops/line_open.h"
#include "ops/line_type.h"
#include "ops/state_folder.h"
#include "ops/terminal_files.h"

#include <cstring>
#include <filesystem>

namespace cli {

namespace {

// The modem's dialogue goes where the History goes with --verbose.
struct ModemEcho {
    Report* report;
    std::string location;
};

// Called back with each text of the modem's dialogue; target is the ModemEcho that open() put into
// the display.
void TARVEX_CALL ShowModemLine(void* target, const char* text) {
    auto* echo = static_cast<ModemEcho*>(target);
    if (echo && text) echo->report->verbose(echo->location + ": " + text);
}

}  // namespace

// The record is kept by reference, so it must outlive the session, which still reads it when
// hanging up.
Session::Session(Report& report, const core::LocationRecord& location)
    : report_(report), location_(location), name_(NameOf(location)) {}

Session::~Session() { close(); }

// A failed step returns at once without cleaning up; the destructor's close() does that, so the
// lock stays held until the session ends.
int Session::open() {
    if (const std::string damaged = ops::DamagedTypeText(location_); !damaged.empty())
        return report_.fail(kExitUsage, name_, '\0', damaged);
    const std::filesystem::path state = ops::StateFolder();
    // Without a state folder there is no place for a lock, and the line is opened unlocked.
    if (!state.empty()) {
        switch (lock_.take(state, ops::LineLockName(location_), ops::ThisProcess("tarvex", name_))) {
            case ops::LocationLock::Take::Taken: break;
            case ops::LocationLock::Take::Held:
                return report_.fail(kExitInUse, name_, '\0', "the line is in use by " + lock_.holder().describe());
            case ops::LocationLock::Take::Failed:
                return report_.fail(kExitLocalFile, name_, '\0', "cannot make the line lock: " + lock_.error());
        }
    }
    std::memset(&link_, 0, sizeof link_);
    if (Tarvex_Init(&link_) == 0) return report_.fail(kExitLine, name_, '\0', "the link library did not start");
    initialised_ = true;
    if (ops::ChooseLine(link_, location_) == 0) return lineFailed("line " + LineText(location_) + " refused its settings");
    if (Tarvex_Connect(&link_) == 0) return lineFailed("line " + LineText(location_) + " not reached");
    connected_ = true;
    if (ops::DialsModem(location_)) {
        // Both objects live on the stack of this block, so the pointers to them are good for the
        // dialling call only.
        ModemEcho echo{&report_, name_};
        TarvexDisplay display{&ShowModemLine, &echo};
        std::string reply;
        if (ops::DialModem(link_, location_, &display, &reply) == 0)
            return lineFailed("the modem did not reach " + LineText(location_), ops::ModemAnswerText(reply));
        // Set after a successful dial only; after a failed one close() disconnects without hanging
        // up.
        dialled_ = true;
    }
    report_.exchange(name_, '\0', std::string("Connect"), std::nullopt, TARVEX_ACK);
    return kExitOk;
}

int Session::lineFailed(const std::string& what, const std::string& extra) {
    ops::LineReason reason = ops::ReadLineReason(link_);
    // The library names the line first; the message named it already.
    const std::string line = LineText(location_) + ": ";
    // With the line named COM3, a reason "COM3: busy" is cut to "busy", so the name is not
    // reported twice.
    if (reason.text.rfind(line, 0) == 0) reason.text.erase(0, line.size());
    std::string text = what;
    if (!extra.empty()) text += ": " + extra;
    // The modem's own answer, said in words, says more than the library's report of it.
    if (!reason.text.empty() && (extra.empty() || reason.permission)) text += ": " + reason.text;
    return report_.fail(kExitLine, name_, '\0', text, reason.permission ? ops::kPermissionRemedy : "");
}

bool Session::lineLost(std::string* reason) {
    // A session that never connected has no line to lose, so it gives false whatever the link
    // says.
    if (!connected_ || link_.lineOpen != 0) return false;
    if (reason) {
        const ops::LineReason r = ops::ReadLineReason(link_);
        *reason = r.text.empty() ? std::string("the line closed") : r.text;
    }
    return true;
}

// Unlike terminalFailed(), this writes no status line to the History itself.
int Session::copyFailed(char letter, const std::string& reason) {
    std::string lost;
    if (lineLost(&lost)) return report_.fail(kExitLine, name_, letter, reason + " (the line was lost: " + lost + ")");
    return report_.fail(kExitTerminal, name_, letter, reason);
}

// The hang-up comes first because it needs the open line, and the lock goes last, so no other run
// can take the line while it is being closed. Cleared flags keep a second call from undoing a step
// twice.
void Session::close() {
    if (dialled_) ops::HangUpModem(link_, location_, nullptr);
    if (connected_) Tarvex_Disconnect(&link_);
    if (initialised_) Tarvex_Done(&link_);
    dialled_ = connected_ = initialised_ = false;
    lock_.release();
}

Session::Version Session::version(char letter) {
    const ops::VersionAnswer answer = ops::QueryVersion(&link_, letter);
    return {answer.status, answer.text};
}

// Also true when the version request failed: the caller has to stop in both cases, and the failure
// is already reported.
bool Session::refusesFiles(char letter) {
    const Version v = version(letter);
    if (v.status != TARVEX_OK) {
        terminalFailed(letter, "no answer to the version request", v.status);
        return true;
    }
    if (!core::RefusesFiles(v.text)) return false;
    report_.history(name_, letter, "INot supported");
    report_.fail(kExitTerminal, name_, letter, "Not supported (" + v.text + ")");
    return true;
}

int Session::terminalFailed(char letter, std::string_view what, int status, bool recorded) {
    // A silent terminal leaves its <TIMEOUT> in the History, as at the window.
    if (!recorded) {
        const std::string statusLine = core::StatusLine(status);
        if (!statusLine.empty()) report_.history(name_, letter, statusLine);
    }
    std::string reason(what);
    // A status without a text of its own is shown by number, such as "(status 42)".
    if (const char* text = core::StatusText(status)) reason += std::string(" ") + text;
    else reason += " (status " + std::to_string(status) + ")";
    std::string lost;
    // The line is checked last, so the terminal's status stays in the message and the loss only
    // adds to it and changes the exit code.
    if (lineLost(&lost)) return report_.fail(kExitLine, name_, letter, reason + " (the line was lost: " + lost + ")");
    return report_.fail(kExitTerminal, name_, letter, reason);
}

}  // namespace cli
