/*
 * Checks that an application image file agrees with the size stored in its own head, and words the
 * two numbers read from it. CheckApplicationImage fills an ApplicationImage, which the two text
 * functions then take.
 */
#include "ops/application_image.h"

#include <cstdio>

namespace ops {

namespace {

// The offsets of the image's head.
constexpr long kHeadAt = 51;      // S (2), K (2), three bytes not interpreted, N (2)
constexpr size_t kHeadBytes = 9;
constexpr long kImageLimit = 65536;

}  // namespace

int CheckApplicationImage(const std::string& path, ApplicationImage* image) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return kImageUnreadable;
    // Closes the file on every return below, early failures included.
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    if (std::fseek(f, 0, SEEK_END) != 0) return kImageUnreadable;
    const long length = std::ftell(f);
    // The size field has 16 bits, so a file of 65536 bytes or more could never match it.
    if (length < 0 || length >= kImageLimit) return kImageUnreadable;
    if (std::fseek(f, kHeadAt, SEEK_SET) != 0) return kImageUnreadable;
    uint8_t head[kHeadBytes];
    if (std::fread(head, 1, sizeof head, f) != sizeof head) return kImageUnreadable;
    // The head's numbers are stored high byte first: 0x12 0x34 reads as 0x1234, which is 4660.
    const uint32_t s = (uint32_t(head[0]) << 8) | head[1];
    const uint32_t k = (uint32_t(head[2]) << 8) | head[3];
    // This is an offset from the start of the file, not from the head.
    const long n = (long(head[7]) << 8) | head[8];
    // The program's name: a length byte (128 and more read as 127) and that many characters.
    if (std::fseek(f, n, SEEK_SET) != 0) return kImageUnreadable;
    const int l = std::fgetc(f);
    if (l == EOF) return kImageUnreadable;
    const size_t nameLength = l >= 128 ? 127 : static_cast<size_t>(l);
    uint8_t name[128];
    // The name is read only to prove that the file holds all of it; its characters are not used.
    if (std::fread(name, 1, nameLength, f) != nameLength) return kImageUnreadable;
    // Filled for a mismatch too, so the caller can still show the numbers; an unreadable image
    // leaves it untouched.
    if (image) *image = ApplicationImage{s, k};
    return s == static_cast<uint32_t>(length) && k <= s ? kImageRunnable : kImageNotMatching;
}

std::string ApplicationInfoText(const ApplicationImage& image) {
    return std::to_string(image.size) + ", " + std::to_string(image.second);
}

std::string ApplicationListInfo(const ApplicationImage& image) {
    // Added in 64 bits so the sum cannot wrap: 300 and 20 give "320", where ApplicationInfoText
    // gives "300, 20".
    return std::to_string(static_cast<uint64_t>(image.size) + image.second);
}

}  // namespace ops
