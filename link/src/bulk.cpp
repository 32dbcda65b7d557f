#include "bulk.h"

#include <algorithm>
#include <cstring>

namespace tarvex::link {

namespace {

// Bytes per block the worker sends: as many as a frame carries.
constexpr size_t kBlock = kMaxBlockData;

int readFile(Session& s, BulkJob& job, char letter, const std::string& name, uint8_t* buffer, int32_t size) {
    Frame answer;
    int r = s.exchange(letter, req::OpenRead, reinterpret_cast<const uint8_t*>(name.data()), name.size(), answer);
    if (r != TARVEX_ACK && r != TARVEX_EOT) return r == TARVEX_TIMEOUT ? r : TARVEX_ERROR;
    uint32_t offset = 0;
    int result = TARVEX_EOT;
    while (offset < uint32_t(size)) {
        Frame request;
        request.appendU32(offset);
        r = s.exchange(letter, req::ReadBlock, request.data(), request.length, answer);
        if (r == TARVEX_EOF) break;
        if (r != TARVEX_OK) {
            result = r == TARVEX_TIMEOUT ? r : TARVEX_ERROR;
            break;
        }
        if (answer.length < 4 || answer.u32(0) != offset) {
            result = TARVEX_ERROR;
            break;
        }
        const uint32_t n = std::min<uint32_t>(answer.length - 4u, uint32_t(size) - offset);
        std::memcpy(buffer + offset, answer.data() + 4, n);
        offset += n;
        job.received.store(int32_t(offset));
        if (answer.length == 4) break;  // an empty data block ends the file as well
    }
    // The transfer is over either way: the terminal may close its file.
    s.notify(letter, req::Ack, nullptr, 0);
    s.exchange(letter, req::Close, nullptr, 0, answer);
    return result;
}

int writeFile(Session& s, BulkJob& job, char letter, const std::string& name, const uint8_t* buffer, int32_t size) {
    Frame answer;
    int r = s.exchange(letter, req::OpenWrite, reinterpret_cast<const uint8_t*>(name.data()), name.size(), answer);
    if (r != TARVEX_ACK) return r == TARVEX_TIMEOUT ? r : TARVEX_ERROR;
    uint32_t offset = 0;
    while (offset < uint32_t(size)) {
        const uint32_t n = std::min<uint32_t>(kBlock, uint32_t(size) - offset);
        Frame request;
        request.appendU32(offset);
        request.append(buffer + offset, n);
        r = s.exchange(letter, req::WriteBlock, request.data(), request.length, answer);
        if (r != TARVEX_ACK) {
            s.exchange(letter, req::Close, nullptr, 0, answer);
            return r == TARVEX_TIMEOUT ? r : TARVEX_ERROR;
        }
        offset += n;
        job.sent.store(int32_t(offset));
    }
    r = s.exchange(letter, req::Close, nullptr, 0, answer);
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
