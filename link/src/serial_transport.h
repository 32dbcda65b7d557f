// The terminal protocol over a serial port: a direct line, or a modem line once the modem in
// front of the port has a call up.
#pragma once

#include "line_settings.h"
#include "modem.h"
#include "serial_device.h"

#include <memory>
#include "transport.h"

namespace tarvex::link {

class SerialTransport final : public Transport {
public:
    // The terminal's turn: from the last byte of a request to the first of its answer.
    static constexpr int kTurnMs = 200;
    // What a modem call adds to every answer (the modems' own buffering and modulation).
    static constexpr int kModemDelayMs = 300;
    // Slack on every wait for bytes: a few character times, and the time a USB serial adapter
    // may hold received bytes before it passes them on (16 ms on common ones).
    static constexpr int kMarginChars = 4;
    static constexpr int kMarginMs = 20;

    SerialTransport(int portNumber, const LineSettings& settings);

    // Finds the device of the port number in the port maps (a port of this computer or of a
    // terminal server) and opens it.
    bool open() override;
    void close() override;
    bool isOpen() const override { return port_ && port_->isOpen(); }
    bool write(const uint8_t* data, size_t size) override;
    long read(uint8_t* data, size_t room, int timeoutMs) override;
    void discardInput() override {
        if (port_) port_->discardInput();
    }
    int answerTimeoutMs(size_t bytes) const override;
    // The longest answer in full. The protocol core waits by the first-byte and rest waits
    // below instead; this stays the whole-try wait for a core that cannot follow the bytes.
    int retryFloorMs(size_t bytes) const override;
    // The request's wire time, the terminal's turn and the margin: no byte by then, no answer.
    int firstByteTimeoutMs(size_t requestBytes) const override;
    // The rest of an arriving frame: its wire time and the margin.
    int restTimeoutMs(size_t bytes) const override;
    bool wantsAckPause() const override { return true; }
    std::string lastError() const override { return error_; }
    // The serial reason names its port and device itself.
    std::string reason(const std::string&) const override { return error_; }
    bool permissionDenied() const override;
    Retune retune(int port, const LineSettings& settings) override;

    // New settings; taken at once when the port is open, else at the next open.
    bool setSettings(const LineSettings& settings);
    const LineSettings& settings() const { return settings_; }
    int portNumber() const { return portNumber_; }

    Modem* modem() override { return &modem_; }
    bool reachesTerminals() const override { return !modem_.holdsLine(); }

private:
    // 1.25 x the bytes' wire time at the slower of port and modem carrier, in whole ms.
    int wireMs(size_t bytes) const;
    int marginMs() const;
    int modemDelayMs() const;

    int portNumber_;
    LineSettings settings_;
    std::unique_ptr<SerialDevice> port_;
    Modem modem_;
    std::string error_;
};

}  // namespace tarvex::link
