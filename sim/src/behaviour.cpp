#include "behaviour.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tarvex::sim {

using link::Frame;
namespace req = link::req;

namespace {

enum : uint8_t { OK = 1, EOT = 2, EOF_ = 3, ACK = 4, NAK = 5, YES = 6, NO = 7, USE = 8, ERROR_ = 128 };

bool isHandheld(Model m) { return m == Model::HN700 || m == Model::HN800; }

std::string payloadText(const Frame& f, size_t from = 0) {
    if (from >= f.length) return {};
    return std::string(reinterpret_cast<const char*>(f.data()) + from, f.length - from);
}

// A name the drive can hold: no path, no drive, not "." or "..", printable.
bool validName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x21 || c > 0x7E || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?') return false;
    return true;
}

bool sameName(const std::string& a, const char* b) {
    NameLess less;
    return !less(a, b) && !less(b, a);
}

bool busy(const DriveFile& f, Clock::time_point now) { return f.inUse || (f.busyUntil && now < *f.busyUntil); }

void text(Frame& answer, uint8_t code, const std::string& s) {
    answer.code = code;
    answer.setPayload(s.data(), std::min<size_t>(s.size(), link::kMaxPayload));
}

bool settingsValid(Model m, const Frame& f) {
    const uint8_t* b = f.data();
    auto in = [](uint8_t c, const char* set) { return c && std::strchr(set, c) != nullptr; };
    switch (m) {
    case Model::KV410:
        return f.length == 8 && b[0] == 'A' && b[1] == 'B' && b[2] == 'N' && b[3] == 'N' && b[4] >= '0' &&
               b[4] <= '7' && b[5] == 'N' && b[6] == '0' && b[7] == '0';
    case Model::KV450:
        return f.length == 6 && in(b[0], "NF") && in(b[1], "BD") && b[2] == 'N' && b[3] == 'N' &&
               in(b[4], "NKP") && in(b[5], "059");
    case Model::KV480:
        return f.length == 6 && in(b[0], "APMD") && in(b[1], "BMD") && b[2] == 'N' && b[3] == 'N' &&
               in(b[4], "NKP") && in(b[5], "059");
    default:
        return false;
    }
}

uint8_t message(Terminal& t, const Frame& f) {
    const uint8_t* b = f.data();
    switch (t.model()) {
    case Model::KV410: {
        // Record structure: "?", delimiters, field count + 64, 10 bytes per field.
        if (f.length < 14 || b[0] != '?') return NAK;
        const int n = b[3] - 64;
        if (n < 1 || n > 16 || f.length != 10 * n + 4) return NAK;
        t.recordStructure.assign(b + 1, b + f.length);
        return ACK;
    }
    case Model::KV450:
        if (f.length == 1 && b[0] == 'F') {
            t.upsOff = true;
            return ACK;
        }
        return NAK;
    case Model::KV480:
        return NAK;
    case Model::HN700:
    case Model::HN800: {
        // Function key: "F", key digit, "0" + text length, 15 text bytes.
        if (f.length != 18 || b[0] != 'F' || b[1] < '1' || b[1] > '4') return NAK;
        const int n = b[2] - '0';
        if (n < 0 || n > 15) return NAK;
        t.functionKeys[size_t(b[1] - '1')] = std::string(reinterpret_cast<const char*>(b + 3), size_t(n));
        return YES;
    }
    }
    return NAK;
}

}  // namespace

bool answerRequest(Terminal& t, const Frame& rq, Frame& answer, Clock::time_point now) {
    answer.code = ERROR_;
    answer.length = 0;
    const uint8_t* p = rq.data();
    using Mode = Terminal::OpenFile::Mode;

    switch (rq.code) {
    case req::Ack:
        if (rq.length == 2) t.acknowledgeThrough(rq.u16(0));
        if (!t.pendingPacket.empty()) {
            t.parameterPacket = t.pendingPacket;
            t.pendingPacket.clear();
        }
        return false;
    case req::Nak:
        t.pendingPacket.clear();
        return false;

    case req::Bell:
        answer.code = OK;
        return true;
    case req::Present:
        if (rq.length == 1 && p[0] == uint8_t(t.address())) {
            answer.code = OK;
            answer.setPayload(p, 1);
        } else {
            answer.code = NAK;
        }
        return true;
    case req::Version:
        text(answer, OK, t.version);
        return true;
    case req::Reset:
        ++t.resets;
        if (t.open.mode == Mode::Writing)
            if (DriveFile* f = t.file(t.open.name)) f->inUse = false;
        t.open = {};
        t.pendingPacket.clear();
        answer.code = ACK;
        return true;

    case req::Find: {
        if (rq.length != 2) {
            answer.code = NAK;
            return true;
        }
        const uint16_t index = rq.u16(0);
        if (index >= t.files.size()) {
            answer.code = EOT;
            return true;
        }
        auto it = t.files.begin();
        std::advance(it, index);
        answer.code = OK;
        answer.appendU16(index);
        answer.append(it->first.data(), std::min<size_t>(it->first.size(), link::kMaxPayload - 2));
        return true;
    }
    case req::Info: {
        const DriveFile* f = t.file(payloadText(rq));
        if (!f) {
            answer.code = NO;
            return true;
        }
        text(answer, busy(*f, now) ? USE : YES, std::to_string(f->data.size()));
        return true;
    }
    case req::Erase: {
        const std::string name = payloadText(rq);
        const DriveFile* f = t.file(name);
        if (!f) {
            answer.code = NO;
        } else if (busy(*f, now)) {
            answer.code = USE;
        } else {
            if (sameName(t.open.name, name.c_str())) t.open = {};
            t.removeFile(name);
            answer.code = YES;
        }
        return true;
    }
    case req::Run: {
        const std::string name = payloadText(rq);
        bool known = false;
        for (const auto& r : t.runnable) known = known || sameName(r, name.c_str());
        if (!known && !name.empty() && name.find('.') == std::string::npos) {
            const DriveFile* f = t.file(name + ".EXE");
            known = f && !busy(*f, now);
        }
        if (known) t.runs.push_back(name);
        answer.code = known ? YES : NO;
        return true;
    }

    case req::OpenWrite: {
        const std::string name = payloadText(rq);
        if (t.model() == Model::KV410 || !validName(name)) {
            answer.code = NAK;
            return true;
        }
        if (const DriveFile* f = t.file(name); f && busy(*f, now)) {
            answer.code = USE;
            return true;
        }
        if (t.open.mode == Mode::Writing)
            if (DriveFile* f = t.file(t.open.name)) f->inUse = false;
        t.putFile(name, Bytes{}, true);
        t.open = {Mode::Writing, name};
        answer.code = ACK;
        return true;
    }
    case req::OpenRead: {
        const std::string name = payloadText(rq);
        if (t.model() == Model::KV410) {
            answer.code = NAK;
            return true;
        }
        const DriveFile* f = t.file(name);
        if (!f) {
            answer.code = NO;
        } else if (busy(*f, now)) {
            answer.code = USE;
        } else {
            if (t.open.mode == Mode::Writing)
                if (DriveFile* w = t.file(t.open.name)) w->inUse = false;
            t.open = {Mode::Reading, name};
            answer.code = f->data.empty() ? EOT : ACK;
        }
        return true;
    }
    case req::WriteBlock: {
        DriveFile* f = t.open.mode == Mode::Writing ? t.file(t.open.name) : nullptr;
        if (!f || rq.length < 4) {
            answer.code = NAK;
            return true;
        }
        const uint32_t offset = rq.u32(0);
        const size_t n = rq.length - 4u;
        const size_t size = f->data.size();
        if (offset == size) {
            const uint64_t kbAfter = uint64_t(t.usedKb()) - (size + 1023) / 1024 + (size + n + 1023) / 1024;
            if (kbAfter > t.capacityKb) {
                answer.code = NAK;
                return true;
            }
            f->data.insert(f->data.end(), p + 4, p + 4 + n);
            answer.code = ACK;
        } else if (offset < size && offset + n == size &&
                   std::equal(p + 4, p + 4 + n, f->data.begin() + long(offset))) {
            // The block came again because its answer was lost: it is already in the file.
            answer.code = ACK;
        } else {
            answer.code = NAK;
        }
        return true;
    }
    case req::ReadBlock: {
        const DriveFile* f = t.open.mode == Mode::Reading ? t.file(t.open.name) : nullptr;
        if (!f || rq.length != 4) {
            answer.code = NAK;
            return true;
        }
        const uint32_t offset = rq.u32(0);
        const size_t size = f->data.size();
        if (offset > size) {
            answer.code = NAK;
            return true;
        }
        answer.appendU32(offset);
        const size_t block = std::clamp<size_t>(t.readBlockSize, 1, link::kMaxBlockData);
        const size_t n = std::min(block, size - offset);
        answer.append(f->data.data() + offset, n);
        answer.code = n ? OK : EOF_;
        return true;
    }
    case req::Close: {
        if (t.open.mode == Mode::Writing) {
            const std::string name = t.open.name;
            if (DriveFile* f = t.file(name)) {
                f->inUse = false;
                // The handheld takes its application information a while after it arrives, and
                // installs the application that follows it.
                if (isHandheld(t.model()) && sameName(name, "MAIN.___"))
                    f->busyUntil = now + std::chrono::milliseconds(t.applicationTakeMs);
                if (isHandheld(t.model()) && sameName(name, "MAIN.EXE")) t.removeFile("MAIN.___");
            }
        }
        t.open = {};
        answer.code = ACK;
        return true;
    }
    case req::Space: {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%08u%08u%08u", t.capacityKb, t.usedKb(), t.freeKb());
        text(answer, OK, buf);
        return true;
    }
    case req::Clock:
        answer.code = t.setClock(payloadText(rq)) ? YES : NAK;
        return true;
    case req::Parameters: {
        const size_t want = t.model() == Model::HN800 ? 10 : 9;
        const size_t letterAt = want == 10 ? 6 : 5;
        if (rq.length != want || p[letterAt] != uint8_t(t.address())) {
            answer.code = NAK;
            return true;
        }
        t.pendingPacket.assign(p, p + rq.length);
        answer.code = YES;
        return true;
    }
    case req::Settings:
        if (settingsValid(t.model(), rq)) {
            t.settings.assign(p, p + rq.length);
            answer.code = YES;
        } else {
            answer.code = NAK;
        }
        return true;
    case req::Poll: {
        // The PC names the last record it has: that one and all before it leave now (if this
        // terminal sent them). A PC that counts epochs adds the one its id belongs to (0: it
        // knows none yet); an id of another epoch means nothing here.
        const bool withEpoch = rq.length == link::kPollWithEpoch && t.tellsEpoch;
        const uint32_t pcEpoch = withEpoch ? rq.u32(2) : t.queueEpoch;
        const bool otherCount = pcEpoch != 0 && pcEpoch != t.queueEpoch;
        if ((rq.length == 2 || rq.length == link::kPollWithEpoch) && !otherCount) t.acknowledgeThrough(rq.u16(0));
        if (t.records.empty()) {
            answer.code = EOT;
            return true;
        }
        // As many records as the frame holds, oldest first: id, length, bytes each; in front of
        // them this terminal's epoch while the PC's is another. Only a PC that knows none yet
        // goes without it when the first record leaves no room.
        answer.code = OK;
        const size_t first = std::min(t.records.front().bytes.size(), link::kMaxRecord);
        const size_t entry = 3 + link::kEpochEntryLength;
        if (pcEpoch != t.queueEpoch && (otherCount || entry + 3 + first <= link::kMaxPayload)) {
            answer.appendU16(0);
            answer.append(&link::kEpochEntryLength, 1);
            answer.appendU32(t.queueEpoch);
        }
        size_t count = 0;
        for (Record& r : t.records) {
            const size_t n = std::min(r.bytes.size(), link::kMaxRecord);
            if (answer.length + 3 + n > link::kMaxPayload) break;
            if (t.pollBatch && count == t.pollBatch) break;
            answer.appendU16(r.id);
            const uint8_t len = uint8_t(n);
            answer.append(&len, 1);
            answer.append(r.bytes.data(), n);
            r.sent = true;
            ++count;
        }
        return true;
    }
    case req::Message:
        t.messages.emplace_back(p, p + rq.length);
        answer.code = t.messageAnswer ? *t.messageAnswer : message(t, rq);
        return true;
    default:
        answer.code = ERROR_;
        return true;
    }
}

}  // namespace tarvex::sim
