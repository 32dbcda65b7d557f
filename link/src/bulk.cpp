#include "bulk.h"

#include <algorithm>
#include <cstring>

namespace tarvex::link {

namespace {

// Bytes per block the worker sends: as many as a frame carries.
constexpr size_t kBlock = kMaxBlockData;

// Exchanges in a row that may run out of time before the transfer gives up. One exchange has
// its own repetitions; on a lossy line a block may still lose all of them now and then, and
// every request here can be made again (blocks carry their offset, a repeated block the
// terminal already holds is acknowledged), so the transfer asks again from the same offset.
// A line that stays deaf for this many whole budgets has gone.
constexpr int kExchangeTries = 3;

int exchangeAgainOnTimeout(Session& s, char letter, uint8_t code, const uint8_t* data, size_t length,
                           Frame& answer) {
    int r = TARVEX_TIMEOUT;
    for (int i = 0; i < kExchangeTries && r == TARVEX_TIMEOUT; ++i)
        r = s.exchange(letter, code, data, length, answer);
    return r;
}

int readFile(Session& s, BulkJob& job, char letter, const std::string& name, uint8_t* buffer, int32_t size) {
    Frame answer;
    const auto* text = reinterpret_cast<const uint8_t*>(name.data());
    int r = exchangeAgainOnTimeout(s, letter, req::OpenRead, text, name.size(), answer);
    if (r != TARVEX_ACK && r != TARVEX_EOT) return r == TARVEX_TIMEOUT ? r : TARVEX_ERROR;
    uint32_t offset = 0;
    int result = TARVEX_EOT;
    // Read until the terminal ends the file. A full buffer is not the end: one more block is
    // asked, and a file that goes on beyond the buffer is told apart from one that fits it.
    for (;;) {
        Frame request;
        request.appendU32(offset);
        r = exchangeAgainOnTimeout(s, letter, req::ReadBlock, request.data(), request.length, answer);
        if (r == TARVEX_EOF) {
            // The end of the file is where the copy stands, or the copy is not whole.
            if (answer.length != 4 || answer.u32(0) != offset) result = TARVEX_ERROR;
            break;
        }
        if (r != TARVEX_OK) {
            result = r == TARVEX_TIMEOUT ? r : TARVEX_ERROR;
            break;
        }
        if (answer.length < 4 || answer.u32(0) != offset) {
            result = TARVEX_ERROR;
            break;
        }
        if (offset >= uint32_t(size)) {
            result = answer.length == 4 ? TARVEX_EOT : TARVEX_LENGTH;
            break;
        }
        const uint32_t n = std::min<uint32_t>(answer.length - 4u, uint32_t(size) - offset);
        std::memcpy(buffer + offset, answer.data() + 4, n);
        offset += n;
        job.received.store(int32_t(offset));
        if (n < answer.length - 4u) {
            result = TARVEX_LENGTH;  // the block went on beyond the buffer
            break;
        }
        if (answer.length == 4) break;  // an empty data block ends the file as well
    }
    // The transfer is over either way: the terminal may close its file.
    s.notify(letter, req::Ack, nullptr, 0);
    // After a line that stayed deaf, one try: the caller has waited long enough.
    if (result == TARVEX_TIMEOUT)
        s.exchange(letter, req::Close, nullptr, 0, answer);
    else
        exchangeAgainOnTimeout(s, letter, req::Close, nullptr, 0, answer);
    return result;
}

int writeFile(Session& s, BulkJob& job, char letter, const std::string& name, const uint8_t* buffer, int32_t size) {
    Frame answer;
    const auto* text = reinterpret_cast<const uint8_t*>(name.data());
    int r = exchangeAgainOnTimeout(s, letter, req::OpenWrite, text, name.size(), answer);
    if (r != TARVEX_ACK) return r == TARVEX_TIMEOUT ? r : TARVEX_ERROR;
    uint32_t offset = 0;
    while (offset < uint32_t(size)) {
        const uint32_t n = std::min<uint32_t>(kBlock, uint32_t(size) - offset);
        Frame request;
        request.appendU32(offset);
        request.append(buffer + offset, n);
        r = exchangeAgainOnTimeout(s, letter, req::WriteBlock, request.data(), request.length, answer);
        if (r != TARVEX_ACK) {
            s.exchange(letter, req::Close, nullptr, 0, answer);
            return r == TARVEX_TIMEOUT ? r : TARVEX_ERROR;
        }
        offset += n;
        job.sent.store(int32_t(offset));
    }
    r = exchangeAgainOnTimeout(s, letter, req::Close, nullptr, 0, answer);
    return r == TARVEX_ACK ? TARVEX_EOT : (r == TARVEX_TIMEOUT ? r : TARVEX_ERROR);
}

}  // namespace

bool startBulk(LinkState& state, BulkDirection direction, char letter, int timeoutMs, std::string name,
               uint8_t* buffer, int32_t size) {
    BulkJob& job = state.bulk;
    if (job.started) return false;
    if (!buffer || size < 0 || name.empty() || name.size() > kMaxPayload || addressIndex(uint8_t(letter)) < 0)
        return false;
    if (!state.session.isOpen()) return false;
    job.sent = 0;
    job.received = 0;
    job.result = 0;
    job.running = true;
    job.started = true;
    Session& s = state.session;
    const int previousOverride = s.budgetOverride();
    if (timeoutMs > 0) s.setBudgetOverride(timeoutMs);
    try {
        job.worker = std::thread([&s, &job, direction, letter, name = std::move(name), buffer, size,
                                  previousOverride] {
            int r;
            try {
                r = direction == BulkDirection::FromTerminal ? readFile(s, job, letter, name, buffer, size)
                                                             : writeFile(s, job, letter, name, buffer, size);
            } catch (...) {
                r = TARVEX_ERROR;
            }
            s.setBudgetOverride(previousOverride);
            job.result = r;
            job.running = false;
        });
    } catch (...) {
        s.setBudgetOverride(previousOverride);
        job.running = false;
        job.started = false;
        return false;
    }
    return true;
}

void finishBulk(LinkState& state) {
    BulkJob& job = state.bulk;
    if (job.worker.joinable()) job.worker.join();
    job.started = false;
    job.running = false;
}

}  // namespace tarvex::link
