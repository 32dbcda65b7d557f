// The telnet framing a network terminal server speaks on its serial ports (the com-port
// option): the line's bytes with every 0xFF doubled, commands between them. Pure byte work, so
// that the port over the network (rfc2217_port) and its tests share one reading of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvex::link::telnet {

using Bytes = std::vector<uint8_t>;

inline constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;
inline constexpr uint8_t kOptBinary = 0, kOptSuppressGoAhead = 3, kOptComPort = 44;

// Com-port commands, client to server; the server answers a command with it plus 100.
inline constexpr uint8_t kSetBaudRate = 1, kSetDataSize = 2, kSetParity = 3, kSetStopSize = 4, kSetControl = 5;
inline constexpr uint8_t kServerOffset = 100;
// Values of kSetParity, kSetStopSize and kSetControl.
inline constexpr uint8_t kParityNone = 1, kParityOdd = 2, kParityEven = 3;
inline constexpr uint8_t kControlNoFlow = 1, kControlDtrOn = 8, kControlDtrOff = 9, kControlRtsOn = 11,
                         kControlRtsOff = 12;

// The line's bytes as they go out: each 0xFF doubled.
void appendEscaped(Bytes& out, const uint8_t* data, size_t size);
// A com-port command with its value (big-endian, `valueBytes` long), value bytes escaped.
Bytes comPortCommand(uint8_t command, uint32_t value, size_t valueBytes);
// IAC <verb> <option>.
Bytes negotiation(uint8_t verb, uint8_t option);

// Takes the server's bytes in any pieces: the line's bytes go to the caller, the commands are
// answered (negotiation) or noted (com-port answers).
class Reader {
public:
    // Appends the line's bytes of `data` to `line`, and what must be sent back to `reply`.
    void feed(const uint8_t* data, size_t size, Bytes& line, Bytes& reply);

    // The options this end has offered or asked for itself, so that the server's agreement
    // is not answered again (an answer to an answer never ends).
    void offered(uint8_t verb, uint8_t option);

    // The last value the server reported for a com-port command (kSetBaudRate ...), and how
    // many reports of it have come.
    uint32_t reported(uint8_t command) const { return command < kCommands ? values_[command] : 0; }
    unsigned reports(uint8_t command) const { return command < kCommands ? counts_[command] : 0; }

private:
    enum class State { Data, Iac, Verb, Sub, SubIac };
    void negotiate(uint8_t verb, uint8_t option, Bytes& reply);
    void subnegotiation();

    static constexpr uint8_t kCommands = 16;
    State state_ = State::Data;
    uint8_t verb_ = 0;
    Bytes sub_;
    bool will_[256] = {};  // we said WILL / have agreed to do it
    bool do_[256] = {};    // we said DO / have agreed that the server does it
    uint32_t values_[kCommands] = {};
    unsigned counts_[kCommands] = {};
};

}  // namespace tarvex::link::telnet
