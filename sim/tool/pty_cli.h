// The options of tarvex-sim that put the line on a pseudo-terminal (--serial, --modem and what
// goes with them).
#pragma once

#include "tarvex/sim/pty_front.h"

#include <string>

namespace tarvex::sim {

struct PtyCli {
    bool serial = false;  // --serial or --modem given
    PtyOptions options;
};

// Takes the option at argv[i] (and its value, advancing i) when it is one of ours. Returns 1
// when taken, 0 when not ours, -1 with a message in error when its value is bad.
int takePtyOption(int argc, char** argv, int& i, PtyCli& cli, std::string& error);
// Lines for the usage text.
const char* ptyUsage();

}  // namespace tarvex::sim
