/*
 * Lets one process at a time hold a line and tells a refused one who has it. LineLockName turns a
 * location into the lock's name, so locations that give the same name compete for one lock.
 * LocationLock::take gets the system-wide lock first and then writes the holder's note; Handle
 * owns both until release or destruction.
 */
#include "ops/location_lock.h"

#include "core/platform.h"
#include "core/safe_text.h"
#include "tarvex.h"
#include "ops/line_type.h"

#include <algorithm>
#include <system_error>

namespace ops {

struct LocationLock::Handle {
    detail::SystemLock* system = nullptr;
    detail::LockFile* file = nullptr;
    // The note goes first: if the system lock were freed before it, the next taker could win that
    // lock, find the note still locked and fail. Either pointer may be null after a partial take.
    ~Handle() {
        if (file) detail::Unlock(file);
        if (system) detail::UnlockSystemWide(system);
    }
};

std::string LockHolder::describe() const {
    // The lock file's text is anybody's to write: what it says is shown escaped.
    std::string s = program.empty() ? std::string("another program") : core::EscapeName(program);
    s += " (pid " + std::to_string(pid);
    if (!user.empty()) s += ", user " + core::EscapeName(user);
    s += ")";
    if (!location.empty()) s += " on " + core::EscapeName(location);
    return s;
}

std::string LockHolder::text() const {
    return "program=" + program + "\npid=" + std::to_string(pid) + "\nuser=" + user + "\nlocation=" +
           location + "\n";
}

// Reads what text() writes. Only the first '=' splits a line, so a value may contain more; lines
// without one and unknown keys are skipped, and a repeated key's last value wins.
LockHolder LockHolder::parse(std::string_view text) {
    LockHolder h;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, eq);
        const std::string value(line.substr(eq + 1));
        if (key == "program") h.program = value;
        else if (key == "user") h.user = value;
        else if (key == "location") h.location = value;
        else if (key == "pid") {
            try {
                h.pid = std::stol(value);
            } catch (const std::exception&) {
                // stol throws on text without a leading number or beyond long. A pid of 0 makes
                // take disregard the note.
                h.pid = 0;
            }
        }
    }
    return h;
}

LockHolder ThisProcess(std::string program, std::string location) {
    return LockHolder{std::move(program), std::move(location), detail::UserName(), core::ProcessId()};
}

// Uses the resolved address, so two names for one host share a lock; an unresolved name is only
// lower-cased.
std::string TcpLineKey(std::string_view host, std::string_view port) {
    std::string address = detail::ResolveHost(std::string(host));
    if (address.empty())
        for (char c : host) address += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    // The port as the connect reads it: "03001" and "3001" are one port.
    std::string number;
    for (char c : port)
        if (c != ' ') number += c;
    if (!number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // The min keeps the last digit when all are zeros: "000" becomes "0", not an empty text.
        number.erase(0, std::min(number.find_first_not_of('0'), number.size() - 1));
    }
    return "tcp-" + address + "-" + number;
}

std::string SerialLineKey(int port) {
    char device[512] = {};
    if (Tarvex_PortDevice(nullptr, port, device, sizeof device) == TARVEX_PORT_UNUSABLE || !device[0])
        return "serial-COM" + std::to_string(port);
    return "serial-" + detail::CanonicalDevice(device);
}

std::string LineLockName(const core::LocationRecord& location) {
    const LineType* type = LineTypeOf(location);
    std::string name = type ? type->lockKey(location) : "type" + std::to_string(location.type);
    // The name becomes part of a file name and a system lock name, so separators can't stay:
    // "tcp-::1-3001" becomes "tcp-__1-3001".
    for (char& c : name) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '.' || c == '-';
        if (!keep) c = '_';
    }
    return name;
}

// Defaulted here, after Handle is defined, because destroying a Handle needs its full type.
LocationLock::LocationLock() = default;
LocationLock::~LocationLock() = default;
LocationLock::LocationLock(LocationLock&&) noexcept = default;
LocationLock& LocationLock::operator=(LocationLock&&) noexcept = default;

LocationLock::Take LocationLock::take(const std::filesystem::path& folder, const std::string& name,
                                      const LockHolder& me) {
    // Drops any lock this object already has; taking the same line again would otherwise be
    // refused by its own lock.
    release();
    error_.clear();
    holder_ = {};
    const std::filesystem::path locks = folder / "locks";
    const std::filesystem::path path = locks / (name + ".lock");
    // The machine's lock decides; the file only tells who holds it.
    bool held = false;
    LockHolder other;
    detail::SystemLock* system = detail::LockSystemWide(name, &held, &other, &error_);
    if (!system) {
        if (!held) {
            if (error_.empty()) error_ = name;
            return Take::Failed;
        }
        // The holder's own words when it wrote them where this user can read them.
        const LockHolder written = LockHolder::parse(detail::ReadLockText(path));
        // The note is believed only if its pid agrees with the system's, or the system gave none.
        // With 412 from the system and 398 in an old note, the system's answer is used.
        holder_ = written.pid != 0 && (other.pid == 0 || written.pid == other.pid) ? written : other;
        return Take::Held;
    }
    // Owned from here on, so the failure return below also frees the system lock.
    auto handle = std::make_unique<Handle>();
    handle->system = system;
    std::error_code ec;
    // The error code is not tested: if the folder is missing, opening the note fails next and
    // reports the path.
    std::filesystem::create_directories(locks, ec);
    detail::LockFile* file = detail::LockExclusive(path, me.text(), &held, &error_);
    if (!file) {
        // Not even this user's own folder takes the holder's note: the line is not taken.
        if (error_.empty()) error_ = path.string();
        return Take::Failed;
    }
    handle->file = file;
    handle_ = std::move(handle);
    holder_ = me;
    return Take::Taken;
}

void LocationLock::release() { handle_.reset(); }

bool LocationLock::held() const { return handle_ != nullptr; }

}  // namespace ops
