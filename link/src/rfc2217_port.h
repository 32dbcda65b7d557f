// A serial port of a network terminal server, reached over TCP/IP with the telnet com-port
// option: the rate, data bits, parity and stop bits are set through the option's commands, the
// modem control lines through its control command, and the line's bytes travel with every 0xFF
// doubled. The port map names it "rfc2217://HOST:PORT".
#pragma once

#include "serial_device.h"
#include "tcp_transport.h"
#include "telnet.h"

#include <memory>
#include <string>

namespace tarvex::link {

inline constexpr char kRfc2217Scheme[] = "rfc2217://";

// Splits "rfc2217://HOST:PORT" (an IPv6 address in brackets); false for anything else.
bool parseRfc2217Name(const std::string& name, std::string& host, std::string& port);

class Rfc2217Port final : public SerialDevice {
public:
    // How long the connection and each answer of the server to a setting may take.
    static constexpr int kSetupMs = 3000;
    // What a network and the server's gathering of received characters add to each wait.
    static constexpr int kLatencyMs = 50;

    ~Rfc2217Port() override;

    bool open(const std::string& name, const LineSettings& settings) override;
    bool apply(const LineSettings& settings) override;
    void close() override;
    bool isOpen() const override { return tcp_ && tcp_->isOpen(); }
    bool write(const uint8_t* data, size_t size) override;
    long read(uint8_t* data, size_t room, int timeoutMs) override;
    void discardInput() override;
    const std::string& lastError() const override { return error_; }
    int latencyMs() const override { return kLatencyMs; }

private:
    // One read of the connection within timeoutMs, its commands answered: the bytes taken
    // from the connection, 0 on time-out, -1 when the connection failed.
    long pump(int timeoutMs);
    bool send(const telnet::Bytes& bytes);
    bool fail(const std::string& what);
    void lost();

    std::string name_;
    std::unique_ptr<TcpTransport> tcp_;
    telnet::Reader reader_;
    telnet::Bytes pending_;  // the line's bytes read and not handed out yet
    std::string error_;
};

}  // namespace tarvex::link
