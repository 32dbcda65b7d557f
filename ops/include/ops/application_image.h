// A program for the portable terminal, as a local ".EXE" or ".BIN" file: its head carries its
// own size and a second size, and the terminal installs it after an information file that
// repeats both.
#pragma once

#include <cstdint>
#include <string>

namespace ops {

struct ApplicationImage {
    uint32_t size = 0;    // S, at offset 51, most significant byte first
    uint32_t second = 0;  // K, at offset 53
};

enum ImageCheck : int { kImageRunnable = 0, kImageUnreadable = 1, kImageNotMatching = 2 };

// Reads the head of the image at path: runnable when S equals the file's length and K does
// not exceed S. image receives S and K whenever the head could be read.
int CheckApplicationImage(const std::string& path, ApplicationImage* image);

// The text of the information file "MAIN.___": S, a comma, a blank and K.
std::string ApplicationInfoText(const ApplicationImage& image);

// The information the terminal list shows for the installed program: S + K.
std::string ApplicationListInfo(const ApplicationImage& image);

}  // namespace ops
