// Serial and modem lines: Tarvex_SetupEx chooses (or re-sets) a serial port, the modem calls
// talk to the modem in front of it.
#include "bulk.h"
#include "call_guard.h"
#include "port_map.h"
#include "serial_transport.h"

#include <cstring>
#include <string>

using namespace tarvex::link;

namespace {

// The open line with a modem in front, while no transfer runs on it.
Transport* modemLine(LinkState& s) {
    // While a bulk worker runs, it exchanges frames on this same line, and a modem command would
    // land in the middle of them. Null stands for this case, for a missing or closed line and for
    // a line without a modem, so callers can't tell which one applied.
    if (s.bulk.running.load()) return nullptr;
    Transport* line = s.session.transport();
    return line && line->isOpen() && line->modem() ? line : nullptr;
}

// Cuts the text to fit and ends it with a zero: with replySize 4, "CONNECT" arrives as "CON". A
// null buffer or a size below 1 is left untouched.
void putReply(char* reply, int replySize, const std::string& text) {
    if (!reply || replySize <= 0) return;
    const size_t n = std::min(text.size(), size_t(replySize - 1));
    std::memcpy(reply, text.data(), n);
    reply[n] = 0;
}

// One modem command that waits for its result; success when `ok` says so.
template <class Ok>
int modemCommand(TarvexContext* ctx, int timeoutMs, TarvexDisplay* display, char* reply, int replySize,
                 const std::string* text, Ok ok) {
    // Emptied before setupCall, so a refused command can't leave the text of an earlier one in the
    // caller's buffer.
    putReply(reply, replySize, {});
    return setupCall(ctx, [&](LinkState& s) -> int {
        Transport* line = modemLine(s);
        if (!line) return refuse(s, "the modem's line is not open");
        if (!text) return refuse(s, "no command for the modem");
        std::string last;
        const ModemResult r = line->modem()->command(*line, *text, timeoutMs, display, &last);
        // Handed over before the result is judged, so the caller can read the modem's words after
        // a failure too.
        putReply(reply, replySize, last);
        // Must run for every result, before the checks below: the hang-up predicate also tells the
        // modem object that the call has ended.
        if (ok(*line, r)) return 1;
        if (!line->isOpen()) return refuse(s, line->lastError());
        return refuse(s, last.empty() ? "the modem did not answer within " + std::to_string(timeoutMs / 1000) + " s"
                                      : "the modem answered \"" + last + "\"");
    });
}

}  // namespace

extern "C" {

int TARVEX_CALL Tarvex_SetupEx(TarvexContext* ctx, int port, char baud, char stopBits, char parity) {
    return setupCall(ctx, [&](LinkState& s) -> int {
        LineSettings settings;
        if (port < 1 || port > kMaxPortNumber)
            return refuse(s, "COM" + std::to_string(port) + " is no port (COM1 to COM" +
                                 std::to_string(kMaxPortNumber) + ")");
        if (!parseLineSettings(baud, stopBits, parity, settings))
            return refuse(s, "unsupported line settings for COM" + std::to_string(port));
        // The auto-rate search steps through the rates on the open line of that port.
        if (Transport* line = s.session.transport(); line && line->isOpen()) {
            if (s.bulk.running.load()) return refuse(s, "a file transfer is still running");
            // Applied and Failed both keep the current transport, and only NotThisLine goes on to
            // replace it. The running check comes first because the worker may be using the line
            // whose settings would change.
            switch (line->retune(port, settings)) {
                case Transport::Retune::Applied: return 1;
                case Transport::Retune::Failed: return refuse(s, line->lastError());
                case Transport::Retune::NotThisLine: break;
            }
        }
        // A port whose entry in the ports file is unusable is refused now, not at connect.
        if (devicePathForPort(port).empty())
            return refuse(s, "COM" + std::to_string(port) + ": no usable device named in the port maps");
        s.lineName = "COM" + std::to_string(port);
        // Joins the worker before the transport it works through is replaced, and frees the job
        // for a new transfer. If the old line has closed under a running worker, the check above
        // was skipped and this call waits for the worker to end.
        finishBulk(s);
        s.session.setTransport(std::make_unique<SerialTransport>(port, settings));
        s.opened = false;
        return 1;
    });
}

// Ignores the context, so it needs no set-up line. The return value tells where the device was
// found, and a device text longer than the buffer arrives cut. The catch keeps exceptions from
// crossing the C interface.
int TARVEX_CALL Tarvex_PortDevice(TarvexContext*, int port, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = 0;
    try {
        std::string device;
        const PortSource source = deviceForPort(port, device);
        putReply(buffer, size, device);
        return static_cast<int>(source);
    } catch (...) {
        return TARVEX_PORT_UNUSABLE;
    }
}

int TARVEX_CALL Tarvex_PortMapFile(TarvexContext*, int user, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = 0;
    try {
        const std::string path = user ? userPortsFilePath() : portsFilePath();
        // Unlike the device text, a path is not cut, since a shortened one would name another
        // file: a path of 10 characters needs a size of at least 11 for its zero.
        if (path.empty() || !buffer || size <= 0 || path.size() >= size_t(size)) return 0;
        putReply(buffer, size, path);
        return 1;
    } catch (...) {
        return 0;
    }
}

int TARVEX_CALL Tarvex_ModemInitDisplay(TarvexContext* ctx, int timeoutMs, TarvexDisplay* display, char* reply, int replySize,
                     const char* init) {
    // Copied before modemCommand empties the reply buffer, so the two may share memory. A null
    // init is refused there, while an empty string is still passed on as a command.
    const std::string text = init ? init : "";
    return modemCommand(ctx, timeoutMs, display, reply, replySize, init ? &text : nullptr,
                        [](Transport&, ModemResult r) { return r == ModemResult::Ok; });
}

int TARVEX_CALL Tarvex_ModemDialDisplay(TarvexContext* ctx, int timeoutMs, TarvexDisplay* display, char* reply, int replySize,
                     const char* dial, const char* number) {
    // Joined with nothing between: "ATDT" and "123" give "ATDT123". A null number adds nothing,
    // but a null dial is refused even when a number is given.
    const std::string text = std::string(dial ? dial : "") + (number ? number : "");
    return modemCommand(ctx, timeoutMs, display, reply, replySize, dial ? &text : nullptr,
                        [](Transport&, ModemResult r) { return r == ModemResult::Connect; });
}

int TARVEX_CALL Tarvex_ModemHangUpDisplay(TarvexContext* ctx, int timeoutMs, TarvexDisplay* display, char* reply, int replySize,
                       const char* hangup) {
    const std::string text = hangup ? hangup : "";
    return modemCommand(ctx, timeoutMs, display, reply, replySize, hangup ? &text : nullptr,
                        [](Transport& line, ModemResult r) {
                            // With the call down the line is the modem's again, whatever it said.
                            line.modem()->callEnded();
                            // NoCarrier also counts as success, because it reports the state a
                            // hang-up is meant to reach.
                            return r == ModemResult::Ok || r == ModemResult::NoCarrier;
                        });
}

int TARVEX_CALL Tarvex_ModemATCmd(TarvexContext* ctx, const char* command) {
    return setupCall(ctx, [&](LinkState& s) -> int {
        Transport* line = modemLine(s);
        if (!line || !command) return 0;
        // Uses send, not command, so no modem result is judged here. A missing line, a null
        // command and a failed send all return 0, and the first two record no refusal text.
        return line->modem()->send(*line, command, nullptr) ? 1 : 0;
    });
}

int TARVEX_CALL Tarvex_ModemEcho(TarvexContext* ctx, char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = 0;
    return setupCall(ctx, [&](LinkState& s) -> int {
        Transport* line = modemLine(s);
        if (!line) return 0;
        return line->modem()->echo(*line, buffer, size);
    });
}

}  // extern "C"
