/*
 * Keeps the error record and the write time limit of SerialPort, which need no device calls.
 */
#include "serial_port.h"

#include <cerrno>

namespace tarvex::link {

bool SerialPort::fail(const std::string& what, const std::string& why, int err) {
    error_ = path_ + ": " + what;
    errno_ = err;
    if (!why.empty()) error_ += " (" + why + ")";
    return false;
}

bool SerialPort::permissionDenied() const { return !isOpen() && (errno_ == EACCES || errno_ == EPERM); }

// 1500000 µs of wire time gives 1500 + 2000 = 3500 ms.
long long SerialPort::writeLimitMs(size_t size) const { return wireTimeUs(settings_, size) / 1000 + 2000; }

}  // namespace tarvex::link
