// Windows has no pseudo-terminals: the simulator serves its line over TCP/IP only there, and
// says so when asked for a serial or modem line.
#include "pty_cli.h"

#include <cstdio>

namespace tarvex::sim {

const char* ptyUsage() {
    return "--serial and --modem need a pseudo-terminal, which this system does not have:\n"
           "run tarvex-sim on Linux for serial and modem lines.\n";
}

int takePtyOption(int argc, char** argv, int& i, PtyCli&, std::string& error) {
    static_cast<void>(argc);
    const std::string a = argv[i];
    if (a == "--serial" || a == "--modem" || a == "--baud" || a == "--ring-after" || a == "--busy" ||
        a == "--no-answer") {
        error = a + ": serial and modem lines need a pseudo-terminal, which this system does not have";
        return -1;
    }
    return 0;
}

int servePty(Line&, PtyCli&, bool, const volatile std::sig_atomic_t&) {
    std::fputs("tarvex-sim: serial and modem lines need a pseudo-terminal\n", stderr);
    return 1;
}

}  // namespace tarvex::sim
