// The progress bar of a copy, on stderr and only when stderr is a terminal a person watches:
// nothing reaches a log or a cron mail.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace cli {

class Progress {
public:
    // shown: draw at all (stderr a terminal, no --quiet or --json).
    Progress(bool shown, std::string label);
    ~Progress();

    // done of total bytes; total < 0 when the terminal gave no size.
    void update(int32_t done, int32_t total);
    // Ends the bar's line.
    void finish();

    // The bar's text for done of total, width characters of bar; with the time the copy has
    // taken so far (elapsedMs > 0), its rate and, when the total is known, the time left.
    static std::string Line(const std::string& label, int32_t done, int32_t total, int width = 30,
                            int64_t elapsedMs = 0);

private:
    bool shown_;
    bool drawn_ = false;
    std::string label_;
    int64_t startMs_;
};

}  // namespace cli
