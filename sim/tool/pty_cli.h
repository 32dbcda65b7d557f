// The options of tarvex-sim that put the line on a pseudo-terminal (--serial, --modem and what
// goes with them). pty_cli_posix.cpp serves them; a system without pseudo-terminals refuses
// them (pty_cli_win32.cpp) and serves over TCP/IP only.
#pragma once

#include "tarvex/sim/pty_front.h"

#include <csignal>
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
// Serves the line on a pseudo-terminal until `stop` is set (signals are the caller's): the
// program's exit status.
int servePty(Line& line, PtyCli& cli, bool verbose, const volatile std::sig_atomic_t& stop);

}  // namespace tarvex::sim
