#include "progress.h"

#include <cstdio>

namespace cli {

Progress::Progress(bool shown, std::string label) : shown_(shown), label_(std::move(label)) {}

Progress::~Progress() { finish(); }

std::string Progress::Line(const std::string& label, int32_t done, int32_t total, int width) {
    std::string s = label + " [";
    if (total > 0) {
        const int64_t filled = static_cast<int64_t>(width) * (done > total ? total : done) / total;
        s.append(static_cast<std::size_t>(filled), '#');
        s.append(static_cast<std::size_t>(width - filled), '-');
        s += "] " + std::to_string(static_cast<int64_t>(done) * 100 / total) + "% ";
        s += std::to_string(done) + "/" + std::to_string(total) + " Bytes";
    } else {
        s.append(static_cast<std::size_t>(width), total == 0 ? '#' : '?');
        s += "] " + std::to_string(done) + " Bytes";
    }
    return s;
}

void Progress::update(int32_t done, int32_t total) {
    if (!shown_) return;
    std::fprintf(stderr, "\r%s\x1b[K", Line(label_, done, total).c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void Progress::finish() {
    if (!drawn_) return;
    std::fputc('\n', stderr);
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace cli
