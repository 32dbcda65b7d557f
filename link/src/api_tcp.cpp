// Tarvex_TcpIp: chooses a TCP/IP line for the next Tarvex_Connect.
#include "bulk.h"
#include "call_guard.h"
#include "tcp_transport.h"

#include <cstdlib>
#include <cstring>

using namespace tarvex::link;

namespace {
bool validPort(const char* text) {
    if (!text || !*text) return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // The whole text must be the number: "80x" stops at the x and fails. Values too large for a
    // long come back from strtol as its limit and fail the range check.
    return *end == 0 && v >= 1 && v <= 65535;
}
}  // namespace

extern "C" int TARVEX_CALL Tarvex_TcpIp(TarvexContext* ctx, const char* address, const char* port, const char* timeout) {
    return setupCall(ctx, [&](LinkState& s) -> int {
        if (!address || !*address) return refuse(s, "no address given");
        if (std::strlen(address) > 255) return refuse(s, "the address is longer than 255 characters");
        if (!validPort(port))
            return refuse(s, std::string("\"") + (port ? port : "") + "\" is no port number (1 to 65535)");
        // Checked before the state is touched, so a refused call leaves the current line and its
        // name as they were.
        if (s.bulk.running.load()) return refuse(s, "a file transfer is still running");
        s.lineName = std::string(address) + ":" + port;
        // A finished worker may still be attached; it is joined before its transport is replaced.
        finishBulk(s);
        s.session.setTransport(std::make_unique<TcpTransport>(address, port, timeoutTextToMs(timeout)));
        s.opened = false;
        return 1;
    });
}
