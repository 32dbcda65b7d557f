// Serial ports on Windows: COMn opened as \\.\COMn, which the system gives to one program at a
// time; DCB for the rate and framing; COMMTIMEOUTS for the waits.
#include "serial_port.h"

#include "core/platform.h"

#include <windows.h>

namespace tarvex::link {

struct SerialPort::Native {
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool saved = false;
    DCB savedDcb {};
    COMMTIMEOUTS savedTimeouts {};
    // The read wait last given to the driver, so that a read sets it only when it changes.
    long long readWaitMs = -1;
};

std::string defaultDeviceForPort(int port) { return "\\\\.\\COM" + std::to_string(port); }

bool isDeviceName(const std::string& name) { return name.rfind("\\\\.\\", 0) == 0 && name.size() > 4; }

namespace {

std::string sysText(DWORD err) { return err ? core::SystemErrorText(long(err)) : std::string(); }

bool supportedRate(int baud) {
    switch (baud) {
    case 300: case 600: case 1200: case 2400: case 4800: case 9600: case 19200: case 38400: case 57600:
        return true;
    default:
        return false;
    }
}

}  // namespace

SerialPort::SerialPort() = default;
SerialPort::~SerialPort() { close(); }

bool SerialPort::isOpen() const { return native_ && native_->handle != INVALID_HANDLE_VALUE; }

bool SerialPort::open(const std::string& path, const LineSettings& settings) {
    close();
    path_ = path;
    error_.clear();
    errno_ = 0;  // Windows errors are not errno values: lastErrno() stays 0 here
    // No sharing: a second open of the port, ours or another program's, is refused.
    const HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = ::GetLastError();
        if (err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION)
            return fail("the port is in use by another program");
        return fail("cannot open the port", sysText(err));
    }
    native_ = std::make_unique<Native>();
    native_->handle = h;
    native_->savedDcb.DCBlength = sizeof(DCB);
    if (!::GetCommState(h, &native_->savedDcb) || !::GetCommTimeouts(h, &native_->savedTimeouts)) {
        const DWORD err = ::GetLastError();
        close();
        return fail("not a serial port", sysText(err));
    }
    native_->saved = true;
    if (!apply(settings)) {
        const std::string why = error_;
        close();
        error_ = why;
        return false;
    }
    ::PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
    return true;
}

bool SerialPort::apply(const LineSettings& s) {
    if (!isOpen()) return fail("the port is not open");
    if (!supportedRate(s.baud)) return fail("unsupported bit rate");
    const HANDLE h = native_->handle;
    DCB dcb {};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(h, &dcb)) return fail("cannot read the port's settings", sysText(::GetLastError()));
    dcb.BaudRate = DWORD(s.baud);
    dcb.ByteSize = 8;
    dcb.fBinary = TRUE;
    dcb.fParity = s.parity != 'N';
    dcb.Parity = s.parity == 'O' ? ODDPARITY : s.parity == 'E' ? EVENPARITY : NOPARITY;
    dcb.StopBits = s.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    // Three wires: no hardware or software flow control, DTR and RTS up for the line's devices.
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    // Let what is still going out leave at the old rate before the rate changes.
    ::FlushFileBuffers(h);
    if (!::SetCommState(h, &dcb)) return fail("cannot set the port's settings", sysText(::GetLastError()));
    settings_ = s;
    return true;
}

void SerialPort::close() {
    if (!isOpen()) {
        native_.reset();
        return;
    }
    Native& n = *native_;
    if (n.saved) {
        ::SetCommState(n.handle, &n.savedDcb);
        ::SetCommTimeouts(n.handle, &n.savedTimeouts);
    }
    ::CloseHandle(n.handle);
    native_.reset();
}

bool SerialPort::write(const uint8_t* data, size_t size) {
    if (!isOpen()) return fail("the port is not open");
    const HANDLE h = native_->handle;
    // Only the write limits change: the read wait set last stays as it was.
    COMMTIMEOUTS t {};
    if (!::GetCommTimeouts(h, &t)) return fail("write failed", sysText(::GetLastError()));
    t.WriteTotalTimeoutMultiplier = 0;
    t.WriteTotalTimeoutConstant = DWORD(writeLimitMs(size));
    if (!::SetCommTimeouts(h, &t)) return fail("write failed", sysText(::GetLastError()));
    size_t done = 0;
    while (done < size) {
        DWORD put = 0;
        const DWORD want = DWORD(size - done > 0x10000 ? 0x10000 : size - done);
        if (!::WriteFile(h, data + done, want, &put, nullptr)) return fail("write failed", sysText(::GetLastError()));
        if (put == 0) return fail("the port takes no more bytes");
        done += put;
    }
    // Half-duplex: the terminal's turn starts only once the request has left.
    ::FlushFileBuffers(h);
    return true;
}

long SerialPort::read(uint8_t* data, size_t room, int timeoutMs) {
    if (!isOpen()) {
        fail("the port is not open");
        return -1;
    }
    if (room == 0) return 0;
    Native& n = *native_;
    const long long wait = timeoutMs > 0 ? timeoutMs : 0;
    if (n.readWaitMs != wait) {
        // What has arrived comes back at once; with nothing there, the read waits up to `wait`
        // for the first byte and returns with it (the driver's documented "any byte" mode).
        COMMTIMEOUTS t {};
        ::GetCommTimeouts(n.handle, &t);
        t.ReadIntervalTimeout = MAXDWORD;
        t.ReadTotalTimeoutMultiplier = wait > 0 ? MAXDWORD : 0;
        t.ReadTotalTimeoutConstant = DWORD(wait);
        if (!::SetCommTimeouts(n.handle, &t)) {
            fail("read failed", sysText(::GetLastError()));
            return -1;
        }
        n.readWaitMs = wait;
    }
    DWORD got = 0;
    const DWORD want = DWORD(room > 0x10000 ? 0x10000 : room);
    if (!::ReadFile(n.handle, data, want, &got, nullptr)) {
        fail("read failed", sysText(::GetLastError()));
        return -1;
    }
    return long(got);
}

void SerialPort::discardInput() {
    if (isOpen()) ::PurgeComm(native_->handle, PURGE_RXCLEAR);
}

}  // namespace tarvex::link
