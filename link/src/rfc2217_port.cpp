/*
 * Carries a serial line over a telnet connection. Incoming bytes pass through pump(), which lets
 * reader_ separate line bytes, kept in pending_, from the server's commands and sends any reply
 * those call for. apply() and read() both wait by calling pump() against a deadline, so line bytes
 * that arrive while settings are being agreed are kept. Outgoing bytes go through send(), and a
 * failed transfer there or in pump() ends in lost(), which drops the connection; the port must
 * then be opened again.
 */
#include "rfc2217_port.h"

#include "serial_port.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace tarvex::link {

namespace {

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // The cast cuts off fractions, so 10.7 ms left gives 10 + 1 = 11 and a wait does not end short
    // of the deadline. Less than one whole millisecond counts as expired.
    return left <= 0 ? 0 : int(left) + 1;
}

uint8_t parityValue(char parity) {
    switch (parity) {
        case 'O': return telnet::kParityOdd;
        case 'E': return telnet::kParityEven;
        default: return telnet::kParityNone;
    }
}

}  // namespace

bool parseRfc2217Name(const std::string& name, std::string& host, std::string& port) {
    const size_t scheme = std::strlen(kRfc2217Scheme);
    if (name.compare(0, scheme, kRfc2217Scheme) != 0) return false;
    const std::string rest = name.substr(scheme);
    size_t colon;
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        // For "[::1]:4000" the bracket closes at index 4, the host is "::1" and the colon is at
        // index 5. A bracket without a colon right after it is refused.
        if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':') return false;
        host = rest.substr(1, close - 1);
        colon = close + 1;
    } else {
        colon = rest.rfind(':');
        // First and last colon must be the same one. An IPv6 address without brackets is refused
        // here, as its last group could be taken for the port.
        if (colon == std::string::npos || rest.find(':') != colon) return false;
        host = rest.substr(0, colon);
    }
    port = rest.substr(colon + 1);
    // At most five digits keeps std::stol from overflowing; 99999 still gets through and fails the
    // range check below. The digit test also shuts out the signs and leading spaces that stol
    // accepts. host and port may already be filled when the answer is false.
    if (host.empty() || port.empty() || port.size() > 5) return false;
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    const long number = std::stol(port);
    return number >= 1 && number <= 65535;
}

std::unique_ptr<SerialDevice> makeSerialDevice(const std::string& name) {
    // Only the prefix counts here. A name with the scheme but a bad host or port still gets an
    // Rfc2217Port, whose open() then refuses it with a message.
    if (name.compare(0, std::strlen(kRfc2217Scheme), kRfc2217Scheme) == 0) return std::make_unique<Rfc2217Port>();
    return std::make_unique<SerialPort>();
}

Rfc2217Port::~Rfc2217Port() { close(); }

bool Rfc2217Port::fail(const std::string& what) {
    error_ = name_ + ": " + what;
    return false;
}

void Rfc2217Port::lost() {
    // The reason has to be copied out of tcp_ before the reset destroys it.
    error_ = name_ + ": " + (tcp_ ? tcp_->lastError() : std::string("not open"));
    tcp_.reset();
    pending_.clear();
}

bool Rfc2217Port::open(const std::string& name, const LineSettings& settings) {
    close();
    name_ = name;
    error_.clear();
    std::string host, port;
    if (!parseRfc2217Name(name, host, port)) return fail("not a terminal server's port (rfc2217://HOST:PORT)");
    tcp_ = std::make_unique<TcpTransport>(host, port, kSetupMs);
    if (!tcp_->open()) {
        error_ = name_ + ": " + tcp_->lastError();
        tcp_.reset();
        return false;
    }
    // A fresh reader, so that half-read commands and reported values of an earlier connection do
    // not carry over into this one.
    reader_ = telnet::Reader();
    pending_.clear();
    // Both ends in binary (no CR/NUL rules), no go-aheads, and we speak the com-port option.
    telnet::Bytes hello;
    const std::pair<uint8_t, uint8_t> offers[] = {{telnet::kWill, telnet::kOptComPort},
                                                  {telnet::kWill, telnet::kOptBinary},
                                                  {telnet::kDo, telnet::kOptBinary},
                                                  {telnet::kWill, telnet::kOptSuppressGoAhead},
                                                  {telnet::kDo, telnet::kOptSuppressGoAhead}};
    for (const auto& [verb, option] : offers) {
        reader_.offered(verb, option);
        const telnet::Bytes b = telnet::negotiation(verb, option);
        hello.insert(hello.end(), b.begin(), b.end());
    }
    // No flow control, and DTR and RTS up, as opening a port of this computer leaves them.
    for (uint8_t control : {telnet::kControlNoFlow, telnet::kControlDtrOn, telnet::kControlRtsOn}) {
        const telnet::Bytes b = telnet::comPortCommand(telnet::kSetControl, control, 1);
        hello.insert(hello.end(), b.begin(), b.end());
    }
    if (!send(hello) || !apply(settings)) {
        const std::string why = error_;
        close();
        error_ = why;
        return false;
    }
    return true;
}

// Each setting is sent and its answer awaited: the server answers with what the port took,
// and a request must never go out at the rate before.
bool Rfc2217Port::apply(const LineSettings& settings) {
    if (!isOpen()) return fail("not open");
    const struct {
        uint8_t command;
        uint32_t value;
        size_t bytes;
    } wanted[] = {
        {telnet::kSetBaudRate, uint32_t(settings.baud), 4},
        {telnet::kSetDataSize, 8, 1},
        {telnet::kSetParity, parityValue(settings.parity), 1},
        {telnet::kSetStopSize, uint32_t(settings.stopBits == 2 ? 2 : 1), 1},
    };
    unsigned before[std::size(wanted)];
    telnet::Bytes out;
    for (size_t i = 0; i < std::size(wanted); ++i) {
        // The number of reports is noted before anything is sent. The wait below looks for a
        // change in that number, not in the value, so an answer that repeats the previous rate is
        // still seen as new.
        before[i] = reader_.reports(wanted[i].command);
        const telnet::Bytes b = telnet::comPortCommand(wanted[i].command, wanted[i].value, wanted[i].bytes);
        out.insert(out.end(), b.begin(), b.end());
    }
    if (!send(out)) return false;
    // One deadline covers the four answers together: if the rate takes 2000 ms, the other three
    // share the remaining 1000.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kSetupMs);
    for (size_t i = 0; i < std::size(wanted); ++i) {
        while (reader_.reports(wanted[i].command) == before[i]) {
            const int left = msLeft(deadline);
            if (left == 0) return fail("the terminal server did not answer the port settings");
            // One read may bring several answers; the loops for those settings then find the count
            // already changed and do not wait. On failure pump() has left its reason in error_.
            if (pump(left) < 0) return false;
        }
        // An answer is not yet agreement: a server asked for 57600 that reports 38400 fails the
        // call here.
        if (reader_.reported(wanted[i].command) != wanted[i].value)
            return fail(wanted[i].command == telnet::kSetBaudRate
                            ? "the terminal server set " + std::to_string(reader_.reported(wanted[i].command)) +
                                  " bit/s instead of " + std::to_string(settings.baud)
                            : "the terminal server refused the port settings");
    }
    return true;
}

void Rfc2217Port::close() {
    if (isOpen()) {
        // Dropping DTR is what closing a port of this computer does: a modem in front hangs up.
        send(telnet::comPortCommand(telnet::kSetControl, telnet::kControlDtrOff, 1));
        tcp_->close();
    }
    tcp_.reset();
    pending_.clear();
}

bool Rfc2217Port::send(const telnet::Bytes& bytes) {
    if (!isOpen()) return fail("not open");
    if (tcp_->write(bytes.data(), bytes.size())) return true;
    lost();
    return false;
}

long Rfc2217Port::pump(int timeoutMs) {
    if (!isOpen()) return -1;
    uint8_t buffer[4096];
    const long n = tcp_->read(buffer, sizeof buffer, timeoutMs);
    if (n < 0) {
        lost();
        return -1;
    }
    telnet::Bytes reply;
    // The count returned below is of raw bytes from the connection, commands included, so a
    // positive result does not mean that pending_ has grown.
    reader_.feed(buffer, size_t(n), pending_, reply);
    if (!reply.empty() && !send(reply)) return -1;
    return n;
}

bool Rfc2217Port::write(const uint8_t* data, size_t size) {
    telnet::Bytes out;
    // Room for some doubled 0xFF bytes: 800 bytes reserve 900. Data with more of them only makes
    // the buffer grow.
    out.reserve(size + size / 8);
    telnet::appendEscaped(out, data, size);
    return send(out);
}

long Rfc2217Port::read(uint8_t* data, size_t room, int timeoutMs) {
    // A negative time-out counts as 0. With nothing pending, the connection is still read once,
    // which picks up bytes that have already arrived.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while (pending_.empty()) {
        // Commands alone (a notice of the server's) hand out nothing: wait on for line bytes.
        const long n = pump(msLeft(deadline));
        if (n < 0) return -1;
        if (n == 0 || (pending_.empty() && msLeft(deadline) == 0)) return 0;
    }
    // What does not fit stays for the next call, which returns it without reading the connection:
    // 10 pending bytes with room for 4 come out as 4, 4 and 2.
    const size_t n = std::min(room, pending_.size());
    std::memcpy(data, pending_.data(), n);
    pending_.erase(pending_.begin(), pending_.begin() + long(n));
    return long(n);
}

void Rfc2217Port::discardInput() {
    pending_.clear();
    // Input is drained through pump() so that commands among it are still handled and answered.
    // That puts line bytes into pending_ again, hence the second clear.
    while (isOpen() && pump(0) > 0) {
    }
    pending_.clear();
}

}  // namespace tarvex::link
