// A scripted terminal behind the link library's C interface, for the operation tests: it keeps
// a drive in memory, logs every call in order and can refuse chosen blocks.
#pragma once

#include "tarvex.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fake {

struct File {
    std::string data;
    bool inUse = false;
    bool noInfo = false;     // ESC_J answers 7 for it
    std::string info;        // an information text in place of the size, when set
};

struct Terminal {
    std::string version = "KV450 V2.10";
    int versionStatus = TARVEX_OK;
    std::map<std::string, File> files;  // name order is the terminal's listing order
    std::string space = "001000000100";  // ESC_G answer: three equal fields
    int spaceStatus = TARVEX_OK;
    int openWriteAnswer = TARVEX_ACK;
    int openReadAnswer = TARVEX_ACK;
    std::set<int> refuseBlocks;    // download: the n-th ESC_Y (counted from 1) is answered 5
    int closeRefusals = 0;         // download: that many ESC_Z are answered 5 first
    int uploadBlock = 100;         // upload: bytes per block
    std::set<int> silentBlocks;    // upload: the n-th ESC_Y answers 130
};

// The line: terminals by letter, and the log of every call, one text per call, such as
// "Y:A:120@0" (a block of 120 bytes that starts at offset 0), "Z:A", "ACK:A", "NAK:A".
struct Line {
    std::map<char, Terminal> terminals;
    std::vector<std::string> log;

    // the files written by downloads, by letter and name
    std::map<char, std::map<std::string, std::string>> written;
};

Line& TheLine();
void Reset();
int Count(const std::string& prefix);

}  // namespace fake
