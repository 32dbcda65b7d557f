// The terminal protocol over a serial port: a direct line, or a modem line once the modem in
// front of the port has a call up.
#pragma once

#include "line_settings.h"
#include "modem.h"
#include "serial_port.h"
#include "transport.h"

namespace tarvex::link {

class SerialTransport final : public Transport {
public:
    // The terminal's turn: from the last byte of a request to the first of its answer.
    static constexpr int kTurnMs = 200;
    // What a modem call adds to every answer (the modems' own buffering and modulation).
    static constexpr int kModemDelayMs = 300;

    SerialTransport(int portNumber, const LineSettings& settings);

    // Finds the device of the port number (ports file beside the library) and opens it.
    bool open() override;
    void close() override;
    bool isOpen() const override { return port_.isOpen(); }
    bool write(const uint8_t* data, size_t size) override;
    long read(uint8_t* data, size_t room, int timeoutMs) override;
    void discardInput() override { port_.discardInput(); }
    int answerTimeoutMs(size_t bytes) const override;
    // A request is sent again only once the longest answer could have arrived in full.
    int retryFloorMs(size_t bytes) const override;
    bool wantsAckPause() const override { return true; }
    std::string lastError() const override { return error_; }

    // New settings; taken at once when the port is open, else at the next open.
    bool setSettings(const LineSettings& settings);
    const LineSettings& settings() const { return settings_; }
    int portNumber() const { return portNumber_; }

    Modem& modem() { return modem_; }

private:
    int portNumber_;
    LineSettings settings_;
    SerialPort port_;
    Modem modem_;
    std::string error_;
};

}  // namespace tarvex::link
