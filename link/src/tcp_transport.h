// The terminal line over TCP/IP: a terminal server or the simulator listening on a port.
#pragma once

#include "net.h"
#include "transport.h"

#include <string>

namespace tarvex::link {

class TcpTransport : public Transport {
public:
    // timeoutMs: the location's answer time-out, also the connect time-out.
    TcpTransport(std::string host, std::string port, int timeoutMs);
    ~TcpTransport() override;

    bool open() override;
    void close() override;
    bool isOpen() const override { return fd_ != net::kNoSocket; }
    bool write(const uint8_t* data, size_t size) override;
    long read(uint8_t* data, size_t room, int timeoutMs) override;
    void discardInput() override;
    int answerTimeoutMs(size_t) const override { return timeoutMs_; }
    int callBudgetMs(size_t) const override { return timeoutMs_; }
    // Frames lost behind a terminal server are sent again as soon as the measured round trip
    // allows (on loopback a few milliseconds); the protocol core backs the later repetitions off
    // over the timeout.
    int retryFloorMs(size_t) const override { return 2; }
    bool wantsAckPause() const override { return false; }
    std::string lastError() const override { return error_; }

private:
    void fail(const char* what, int err);
    std::string host_;
    std::string port_;
    int timeoutMs_;
    net::Socket fd_ = net::kNoSocket;
    std::string error_;
};

// Reads a timeout text of the location: decimal seconds ("1" to "5"; a fraction such as "0.25"
// is taken too). Anything else gives 1 second, as the location dialog repairs it.
int timeoutTextToMs(const char* text);

}  // namespace tarvex::link
