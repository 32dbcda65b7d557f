/*
 * Draws a progress bar that is rewritten in place on one stderr line. update() has Line() build
 * the text from the byte counts and the time since construction, and finish() ends the line if one
 * was drawn. Line() itself does no output and reads no clock.
 */
#include "progress.h"

#include <cstdio>

namespace cli {

namespace {

// A steady clock does not follow changes of the system time, so an elapsed time cannot turn
// negative.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// "512 B/s", "1.5 KB/s", "2.0 MB/s".
std::string RateText(double bytesPerSecond) {
    char text[32];
    if (bytesPerSecond < 1024) std::snprintf(text, sizeof text, "%.0f B/s", bytesPerSecond);
    else if (bytesPerSecond < 1024 * 1024) std::snprintf(text, sizeof text, "%.1f KB/s", bytesPerSecond / 1024);
    else std::snprintf(text, sizeof text, "%.1f MB/s", bytesPerSecond / (1024 * 1024));
    return text;
}

// "0:07", "12:30", "1:02:03".
std::string DurationText(int64_t seconds) {
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    return text;
}

}  // namespace

Progress::Progress(bool shown, std::string label) : shown_(shown), label_(std::move(label)), startMs_(NowMs()) {}

Progress::~Progress() { finish(); }

std::string Progress::Line(const std::string& label, int32_t done, int32_t total, int width, int64_t elapsedMs) {
    std::string s = label + " [";
    if (total > 0) {
        // done is capped at total, or width - filled could go negative and become a huge count in
        // the cast. 50 of 200 bytes at width 30 gives 7 filled places and 23 open ones.
        const int64_t filled = static_cast<int64_t>(width) * (done > total ? total : done) / total;
        s.append(static_cast<std::size_t>(filled), '#');
        s.append(static_cast<std::size_t>(width - filled), '-');
        s += "] " + std::to_string(static_cast<int64_t>(done) * 100 / total) + "% ";
        s += std::to_string(done) + "/" + std::to_string(total) + " Bytes";
    } else {
        s.append(static_cast<std::size_t>(width), total == 0 ? '#' : '?');
        s += "] " + std::to_string(done) + " Bytes";
    }
    // The rate once a second has passed and something moved (before, it says nothing yet).
    if (elapsedMs >= 1000 && done > 0) {
        const double rate = done * 1000.0 / static_cast<double>(elapsedMs);
        s += "  " + RateText(rate);
        // Adding 0.999 rounds a started second up: 1000 of 4100 bytes after 2000 ms is 500 B/s, so
        // 6.2 s remain and show as 0:07.
        if (total > done) s += ", " + DurationText(static_cast<int64_t>((total - done) / rate + 0.999)) + " left";
    }
    return s;
}

void Progress::update(int32_t done, int32_t total) {
    if (!shown_) return;
    // The escape sequence erases what a longer earlier text left behind.
    std::fprintf(stderr, "\r%s\x1b[K", Line(label_, done, total, 30, NowMs() - startMs_).c_str());
    std::fflush(stderr);
    drawn_ = true;
}

// Clearing drawn_ makes a repeated call, such as the destructor's, do nothing.
void Progress::finish() {
    if (!drawn_) return;
    std::fputc('\n', stderr);
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace cli
