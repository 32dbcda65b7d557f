#include "fake_poll_line.h"

#include "tarvex.h"

#include <cstring>

namespace fakepoll {

Line& TheLine() {
    static Line line;
    return line;
}

void Reset() { TheLine() = Line{}; }

}  // namespace fakepoll

using fakepoll::TheLine;

extern "C" {

int Tarvex_POLL(TarvexContext*, char letter, uint8_t* record, uint8_t* length) {
    TheLine().log.push_back(std::string("P:") + letter);
    auto& queue = TheLine().answers[letter];
    if (queue.empty()) return TARVEX_TIMEOUT;
    const fakepoll::Answer a = queue.front();
    queue.pop_front();
    if (a.status == TARVEX_OK) {
        if (a.bytes.size() > *length) return TARVEX_LENGTH;
        std::memcpy(record, a.bytes.data(), a.bytes.size());
        *length = static_cast<uint8_t>(a.bytes.size());
    }
    return a.status;
}

int Tarvex_ACK(TarvexContext*, char letter) {
    TheLine().log.push_back(std::string("ACK:") + letter);
    return TARVEX_OK;
}

// The scripted line tells no record ids: the poll file's ledger has nothing to go by.
int Tarvex_RecordId(TarvexContext*, char, uint16_t*, uint32_t*) { return TARVEX_NONE; }
int Tarvex_RecordsLeft(TarvexContext*, char, uint16_t*) { return TARVEX_NONE; }
int Tarvex_ForgetAck(TarvexContext*, char letter) {
    TheLine().log.push_back(std::string("FORGET:") + letter);
    return TARVEX_OK;
}

int Tarvex_NAK(TarvexContext*, char letter) {
    TheLine().log.push_back(std::string("NAK:") + letter);
    return TARVEX_OK;
}

}  // extern "C"

// The line set-up calls ops' line choice names; the scripted line needs neither.
extern "C" int Tarvex_TcpIp(TarvexContext*, const char*, const char*, const char*) { return 0; }
extern "C" int Tarvex_SetupEx(TarvexContext*, int, char, char, char) { return 0; }
extern "C" int Tarvex_PortDevice(TarvexContext*, int, char*, int) { return 0; }
