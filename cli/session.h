// The line of one location for the length of a command: the lock first, then the line chosen,
// connected and (for a modem) dialled, exactly as the window's "Connect..." does; the modem hung
// up, the line closed and the lock let go at the end.
#pragma once

#include "app.h"
#include "ops/location_lock.h"

#include "tarvex.h"

namespace cli {

class Session {
public:
    Session(Report& report, const core::LocationRecord& location);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // kExitOk when the line is up; otherwise the failure was reported and its code is returned.
    int open();

    TarvexContext* link() { return &link_; }
    const core::LocationRecord& location() const { return location_; }
    const std::string& name() const { return name_; }

    // The version of the terminal at letter (status 1 with the text), as the refresh asks it.
    struct Version {
        int status = 0;
        std::string text;
    };
    Version version(char letter);

    // The window refuses file copies and programs on a model without a drive (the KV410) with
    // "Not supported": the same answer here, recorded in the History. True when the terminal is
    // one (reported).
    bool refusesFiles(char letter);

    // A link answer that is a failure of the terminal: reported with its status text, and the
    // status line put in the History unless recorded (the exchange wrote it already). A line
    // that went away meanwhile is reported as lost instead (exit 3).
    int terminalFailed(char letter, std::string_view what, int status, bool recorded = false);
    // A copy that failed (reason says how): exit 1, or 3 when the line went away under it.
    int copyFailed(char letter, const std::string& reason);

    // Whether the line went away under the session (the peer closed it, the device is gone),
    // with the library's reason.
    bool lineLost(std::string* reason = nullptr);

private:
    void close();
    // A failure to reach the line: what (naming the line), the library's reason and, for a
    // serial device this user may not open, the remedy.
    int lineFailed(const std::string& what, const std::string& extra = {});

    Report& report_;
    const core::LocationRecord& location_;
    std::string name_;
    TarvexContext link_{};
    ops::LocationLock lock_;
    bool initialised_ = false;
    bool connected_ = false;
    bool dialled_ = false;
};

}  // namespace cli
