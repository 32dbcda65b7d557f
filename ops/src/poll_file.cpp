#include "ops/poll_file.h"

namespace ops {

std::FILE* OpenPollFile(const std::string& path, bool append) {
    if (append) {
        if (std::FILE* f = std::fopen(path.c_str(), "r+b")) {
            if (std::fseek(f, 0, SEEK_END) == 0) return f;
            std::fclose(f);
        }
    }
    return std::fopen(path.c_str(), "wb");
}

}  // namespace ops
