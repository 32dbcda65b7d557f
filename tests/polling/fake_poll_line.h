// The three link calls of polling, scripted: each Tarvex_POLL takes the next answer queued for
// its address (a time-out when none is left) and every call is logged in order, as "P:A",
// "ACK:A", "NAK:A".
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace fakepoll {

struct Answer {
    int status;
    std::string bytes;  // the record, for status 1
};

struct Line {
    std::map<char, std::deque<Answer>> answers;
    std::vector<std::string> log;
};

Line& TheLine();
void Reset();

}  // namespace fakepoll
