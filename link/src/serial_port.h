// One serial device held for exclusive use: raw eight-bit mode at the line's rate, the settings
// it had before put back when it is closed. serial_port.cpp holds what every system shares,
// serial_port_<system>.cpp the device calls.
#pragma once

#include "serial_device.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tarvex::link {

class SerialPort final : public SerialDevice {
public:
    SerialPort();
    ~SerialPort() override;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device, takes it for this program alone and sets it up. When another program
    // holds it, fails with a lastError() that says so.
    bool open(const std::string& path, const LineSettings& settings) override;
    // New rate, stop bits or parity on the open device, without closing it.
    bool apply(const LineSettings& settings) override;
    void close() override;
    bool isOpen() const override;

    // Writes everything and waits until it has left the port. false on failure or when the
    // device takes nothing for longer than the bytes' wire time plus two seconds.
    bool write(const uint8_t* data, size_t size) override;
    // What arrives within timeoutMs: bytes read, 0 on time-out, -1 when the device failed.
    long read(uint8_t* data, size_t room, int timeoutMs) override;
    void discardInput() override;

    const LineSettings& settings() const { return settings_; }
    const std::string& path() const { return path_; }
    const std::string& lastError() const override { return error_; }
    bool permissionDenied() const override;
    // The system's error number behind lastError(), 0 when it had none.
    int lastErrno() const { return errno_; }

private:
    // The system's handle and the settings the device had before we took it.
    struct Native;

    // Sets lastError() to the path, what failed and the system's word on it (when given).
    // err: the system's error number, for lastErrno().
    bool fail(const std::string& what, const std::string& why = {}, int err = 0);
    // How long a write of `size` bytes may take in all: its wire time and two seconds.
    long long writeLimitMs(size_t size) const;

    std::unique_ptr<Native> native_;
    LineSettings settings_;
    std::string path_;
    std::string error_;
    int errno_ = 0;
};

// The device a port number names when no ports file says otherwise (COM1 is the first port),
// and whether a name from a ports file can be a device of this system at all.
std::string defaultDeviceForPort(int port);
bool isDeviceName(const std::string& name);

}  // namespace tarvex::link
