// The drive's requests: a terminal's files in memory, listed, read, written, erased and run.
#include "request_handlers.h"

#include "core/text_case.h"

#include <algorithm>
#include <cstdio>

namespace tarvex::sim::handlers {

using link::Frame;
using Mode = Terminal::OpenFile::Mode;

namespace {

// A name the drive can hold: no path, no drive, not "." or "..", printable.
bool validName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name == "." || name == "..") return false;
    // Read as unsigned char, bytes from 0x80 up land above 0x7E and are refused; a space (0x20) is
    // refused too.
    for (unsigned char c : name)
        if (c < 0x21 || c > 0x7E || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?') return false;
    return true;
}

bool sameName(const std::string& a, const char* b) { return core::SameNoCase(a, b); }

bool hasDrive(const Terminal& t) { return core::TraitsOf(t.model()).hasDrive; }

// A deadline that has passed is not cleared, it just stops counting; at exactly busyUntil the file
// is free again.
bool busy(const DriveFile& f, Clock::time_point now) { return f.inUse || (f.busyUntil && now < *f.busyUntil); }

// The named file when it is there and free; otherwise nothing, and the answer says why (NO, USE).
const DriveFile* freeFile(Terminal& t, const std::string& name, Frame& answer, Clock::time_point now) {
    const DriveFile* f = t.file(name);
    if (!f) {
        answer.code = NO;
        return nullptr;
    }
    if (busy(*f, now)) {
        answer.code = USE;
        return nullptr;
    }
    return f;
}

}  // namespace

std::string payloadText(const Frame& f, size_t from) {
    // Without this check the unsigned length below would wrap when from lies past the payload's
    // end.
    if (from >= f.length) return {};
    return std::string(reinterpret_cast<const char*>(f.data()) + from, f.length - from);
}

void text(Frame& answer, uint8_t code, const std::string& s) {
    answer.code = code;
    answer.setPayload(s.data(), std::min<size_t>(s.size(), link::kMaxPayload));
}

bool isHandheld(Model m) { return core::TraitsOf(m).portable; }

// Must run before t.open is replaced or cleared: t.open.name is what tells which file holds the
// in-use mark, and a file left marked would go on answering USE. The bytes already written stay in
// the file.
void releaseWritten(Terminal& t) {
    if (t.open.mode == Mode::Writing)
        if (DriveFile* f = t.file(t.open.name)) f->inUse = false;
}

// The PC lists the drive by asking for positions from 0 up until EOT: with three files, 0 to 2
// answer OK and 3 answers EOT. Positions follow the map's name order, so adding or erasing a file
// between requests shifts those after it.
bool find(Terminal& t, const Frame& rq, Frame& answer, Clock::time_point) {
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

bool info(Terminal& t, const Frame& rq, Frame& answer, Clock::time_point now) {
    const DriveFile* f = t.file(payloadText(rq));
    if (!f) {
        answer.code = NO;
        return true;
    }
    // A busy file still tells its size, so one being written shows the bytes taken so far.
    text(answer, busy(*f, now) ? USE : YES, f->announced ? *f->announced : std::to_string(f->data.size()));
    return true;
}

bool erase(Terminal& t, const Frame& rq, Frame& answer, Clock::time_point now) {
    const std::string name = payloadText(rq);
    if (!freeFile(t, name, answer, now)) return true;
    // A file open for writing is marked in use and was turned away above, so a match here is
    // normally one being read; forgetting it makes later block reads answer NAK.
    if (sameName(t.open.name, name.c_str())) t.open = {};
    t.removeFile(name);
    answer.code = YES;
    return true;
}

bool run(Terminal& t, const Frame& rq, Frame& answer, Clock::time_point now) {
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

bool openWrite(Terminal& t, const Frame& rq, Frame& answer, Clock::time_point now) {
    const std::string name = payloadText(rq);
    if (!hasDrive(t) || !validName(name)) {
        answer.code = NAK;
        return true;
    }
    // This also refuses a second open of the file now being written, until it is closed or the
    // terminal is reset.
    if (const DriveFile* f = t.file(name); f && busy(*f, now)) {
        answer.code = USE;
        return true;
    }
    releaseWritten(t);
    t.putFile(name, Bytes{}, true);
    t.open = {Mode::Writing, name};
    answer.code = ACK;
    return true;
}

bool openRead(Terminal& t, const Frame& rq, Frame& answer, Clock::time_point now) {
    const std::string name = payloadText(rq);
    if (!hasDrive(t)) {
        answer.code = NAK;
        return true;
    }
    const DriveFile* f = freeFile(t, name, answer, now);
    if (!f) return true;
    // Reached only once the new file is known to be free, so a refused open leaves the earlier one
    // in force.
    releaseWritten(t);
    t.open = {Mode::Reading, name};
    // EOT tells the PC the file is empty, yet it is open all the same.
    answer.code = f->data.empty() ? EOT : ACK;
    return true;
}

bool writeBlock(Terminal& t, const Frame& rq, Frame& answer, Clock::time_point) {
    DriveFile* f = t.open.mode == Mode::Writing ? t.file(t.open.name) : nullptr;
    // The payload starts with a 4-byte offset; anything shorter would make the data length below
    // wrap.
    if (!f || rq.length < 4) {
        answer.code = NAK;
        return true;
    }
    const uint8_t* p = rq.data();
    const uint32_t offset = rq.u32(0);
    const size_t n = rq.length - 4u;
    const size_t size = f->data.size();
    // New data goes only at the current end, so a file has no gaps. At 480 bytes, offset 480
    // appends, while 240 bytes at offset 240 can only be the last block repeated.
    if (offset == size) {
        // Takes out this file's old whole KB and puts in its new ones: 1000 bytes growing by 240
        // go from 1 KB to 2. Filling the drive exactly is allowed.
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

bool readBlock(Terminal& t, const Frame& rq, Frame& answer, Clock::time_point) {
    const DriveFile* f = t.open.mode == Mode::Reading ? t.file(t.open.name) : nullptr;
    if (!f || rq.length != 4) {
        answer.code = NAK;
        return true;
    }
    const uint32_t offset = rq.u32(0);
    const size_t size = f->data.size();
    // An offset equal to the size passes, as that is how the PC meets the end.
    if (offset > size && !(f->endless && size > 0)) {
        answer.code = NAK;
        return true;
    }
    answer.appendU32(offset);
    // At least 1, since a block size of 0 would answer EOF_ at the very start.
    const size_t block = std::clamp<size_t>(t.readBlockSize, 1, link::kMaxBlockData);
    if (f->endless && size > 0) {
        // The data again and again, from where the offset falls in it.
        for (size_t i = 0; i < block; ++i) answer.append(&f->data[(offset + i) % size], 1);
        answer.code = OK;
        return true;
    }
    const size_t n = std::min(block, size - offset);
    answer.append(f->data.data() + offset, n);
    // A short last block is still OK: 500 bytes in blocks of 240 give 240, 240 and 20, and only
    // the request at offset 500 gets EOF_, with the offset alone.
    answer.code = n ? OK : EOF_;
    return true;
}

bool closeFile(Terminal& t, const Frame&, Frame& answer, Clock::time_point now) {
    // Closing after a read, or with nothing open, changes no file and is acknowledged too.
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

bool space(Terminal& t, const Frame&, Frame& answer, Clock::time_point) {
    char buf[40];
    // Widths are minimums: three numbers of up to 10 digits and the final zero still fit in buf.
    std::snprintf(buf, sizeof buf, "%08u%08u%08u", t.capacityKb, t.usedKb(), t.freeKb());
    text(answer, OK, buf);
    return true;
}

}  // namespace tarvex::sim::handlers
