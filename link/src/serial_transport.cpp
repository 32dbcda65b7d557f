/*
 * Runs the link's frames over one serial device and works out how long a caller should wait for
 * them. Opening looks the device up by port number, then makes and opens it; a failed read or
 * write keeps the device's error text and closes the line. The waits are built from settings_ and
 * the modem's connect rate, so both must match the line in use.
 */
#include "serial_transport.h"

#include "codec.h"
#include "port_map.h"

#include <algorithm>

namespace tarvex::link {

SerialTransport::SerialTransport(int portNumber, const LineSettings& settings)
    : portNumber_(portNumber), settings_(settings) {}

bool SerialTransport::open() {
    const std::string device = devicePathForPort(portNumber_);
    if (device.empty()) {
        error_ = "COM" + std::to_string(portNumber_) + ": no usable device named in the port maps";
        return false;
    }
    modem_.forget();
    port_ = makeSerialDevice(device);
    if (!port_->open(device, settings_)) {
        error_ = "COM" + std::to_string(portNumber_) + " " + port_->lastError();
        return false;
    }
    error_.clear();
    return true;
}

bool SerialTransport::permissionDenied() const {
    return port_ && port_->permissionDenied();
}

void SerialTransport::close() {
    if (port_) port_->close();
    modem_.forget();
}

// A port that fails (an adapter pulled out, the far end of a pseudo-terminal gone) ends the
// line, as a closed connection does on TCP/IP: the caller sees "line open" drop.
bool SerialTransport::write(const uint8_t* data, size_t size) {
    if (!port_) return false;
    if (port_->write(data, size)) return true;
    error_ = port_->lastError();
    close();
    return false;
}

long SerialTransport::read(uint8_t* data, size_t room, int timeoutMs) {
    if (!port_) return -1;
    const long n = port_->read(data, room, timeoutMs);
    if (n < 0) {
        error_ = port_->lastError();
        close();
    }
    return n;
}

bool SerialTransport::setSettings(const LineSettings& settings) {
    // settings_ changes only once the port has taken the new values, so after a refusal the waits
    // still follow the old rate.
    if (isOpen() && !port_->apply(settings)) {
        error_ = port_->lastError();
        return false;
    }
    settings_ = settings;
    return true;
}

Transport::Retune SerialTransport::retune(int port, const LineSettings& settings) {
    // A closed port is turned away here, because setSettings would store the values and report
    // success.
    if (port != portNumber_ || !isOpen()) return Retune::NotThisLine;
    return setSettings(settings) ? Retune::Applied : Retune::Failed;
}

int SerialTransport::wireMs(size_t bytes) const {
    // A modem call may run slower between the modems than between PC and modem.
    LineSettings wire = settings_;
    const int carrier = modem_.connectRate();
    if (carrier > 0) wire.baud = std::min(wire.baud, carrier);
    // Rounded up to whole ms: 10,001 us becomes 12,501 with the quarter added, then 13 ms.
    return static_cast<int>((wireTimeUs(wire, bytes) * 5 / 4 + 999) / 1000);
}

int SerialTransport::marginMs() const {
    // Counted at the port's own rate, even when a carrier is slower.
    return static_cast<int>((wireTimeUs(settings_, kMarginChars) + 999) / 1000) + kMarginMs +
           (port_ ? port_->latencyMs() : 0);
}

int SerialTransport::modemDelayMs() const { return modem_.connectRate() != 0 ? kModemDelayMs : 0; }

int SerialTransport::answerTimeoutMs(size_t bytes) const { return wireMs(bytes) + kTurnMs + modemDelayMs(); }

// Request and longest answer share the wire, so both are counted.
int SerialTransport::retryFloorMs(size_t bytes) const { return answerTimeoutMs(bytes + kMaxFrame); }

int SerialTransport::firstByteTimeoutMs(size_t requestBytes) const {
    return wireMs(requestBytes) + kTurnMs + marginMs() + modemDelayMs();
}

// No kTurnMs here: the answer has already begun.
int SerialTransport::restTimeoutMs(size_t bytes) const { return wireMs(bytes) + marginMs() + modemDelayMs(); }

}  // namespace tarvex::link
