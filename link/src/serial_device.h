// What a serial line is opened on: a port of this computer (serial_port) or a port of a network
// terminal server reached through the telnet com-port option (rfc2217_port). The serial
// transport, its modem and its time rules sit above this and never know which one it is.
#pragma once

#include "line_settings.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tarvex::link {

class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    // Opens the device the port map names and sets it up; false with lastError() set.
    virtual bool open(const std::string& name, const LineSettings& settings) = 0;
    // New rate, stop bits or parity on the open device, in effect when this returns.
    virtual bool apply(const LineSettings& settings) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Writes everything; false on failure.
    virtual bool write(const uint8_t* data, size_t size) = 0;
    // What arrives within timeoutMs: bytes read, 0 on time-out, -1 when the device failed.
    virtual long read(uint8_t* data, size_t room, int timeoutMs) = 0;
    virtual void discardInput() = 0;

    virtual const std::string& lastError() const = 0;
    // The last open failed because this user may not open the device.
    virtual bool permissionDenied() const { return false; }
    // What the way to the device adds to every wait for bytes (a network and the server's own
    // buffering), in milliseconds.
    virtual int latencyMs() const { return 0; }
};

// The device for a name from the port map: a terminal server's port for "rfc2217://HOST:PORT",
// else a port of this computer.
std::unique_ptr<SerialDevice> makeSerialDevice(const std::string& name);

}  // namespace tarvex::link
