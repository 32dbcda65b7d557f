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
    return *end == 0 && v >= 1 && v <= 65535;
}
}  // namespace

extern "C" int Tarvex_TcpIp(TarvexContext* ctx, const char* address, const char* port, const char* timeout) {
    return setupCall(ctx, [&](LinkState& s) -> int {
        if (!address || !*address || std::strlen(address) > 255 || !validPort(port)) return 0;
        if (s.bulk.running.load()) return 0;
        finishBulk(s);
        s.session.setTransport(std::make_unique<TcpTransport>(address, port, timeoutTextToMs(timeout)));
        return 1;
    });
}
