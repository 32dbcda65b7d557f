// One serial device held for exclusive use: raw eight-bit mode at the line's rate, the settings
// it had before put back when it is closed.
#pragma once

#include "line_settings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <termios.h>

namespace tarvex::link {

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device, takes it for this program alone and sets it up. When another program
    // holds it, fails with a lastError() that says so.
    bool open(const std::string& path, const LineSettings& settings);
    // New rate, stop bits or parity on the open device, without closing it.
    bool apply(const LineSettings& settings);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // Writes everything and waits until it has left the port. false on failure or when the
    // device takes nothing for longer than the bytes' wire time plus two seconds.
    bool write(const uint8_t* data, size_t size);
    // What arrives within timeoutMs: bytes read, 0 on time-out, -1 when the device failed.
    long read(uint8_t* data, size_t room, int timeoutMs);
    void discardInput();

    const LineSettings& settings() const { return settings_; }
    const std::string& path() const { return path_; }
    const std::string& lastError() const { return error_; }
    // The system's error number behind lastError(), 0 when it had none.
    int lastErrno() const { return errno_; }

private:
    bool fail(const std::string& what, int err);

    int fd_ = -1;
    bool locked_ = false;
    bool saved_ = false;
    struct termios savedTermios_ {};
    LineSettings settings_;
    std::string path_;
    std::string error_;
    int errno_ = 0;
};

}  // namespace tarvex::link
