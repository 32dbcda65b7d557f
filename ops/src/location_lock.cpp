#include "ops/location_lock.h"

#include "core/platform.h"
#include "core/safe_text.h"
#include "ops/line_type.h"

#include <system_error>

namespace ops {

struct LocationLock::Handle {
    detail::LockFile* file = nullptr;
    ~Handle() {
        if (file) detail::Unlock(file);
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
                h.pid = 0;
            }
        }
    }
    return h;
}

LockHolder ThisProcess(std::string program, std::string location) {
    return LockHolder{std::move(program), std::move(location), detail::UserName(), core::ProcessId()};
}

std::string LineLockName(const core::LocationRecord& location) {
    const LineType* type = LineTypeOf(location);
    std::string name = type ? type->lockKey(location) : "type" + std::to_string(location.type);
    for (char& c : name) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '.' || c == '-';
        if (!keep) c = '_';
    }
    return name;
}

LocationLock::LocationLock() = default;
LocationLock::~LocationLock() = default;
LocationLock::LocationLock(LocationLock&&) noexcept = default;
LocationLock& LocationLock::operator=(LocationLock&&) noexcept = default;

LocationLock::Take LocationLock::take(const std::filesystem::path& folder, const std::string& name,
                                      const LockHolder& me) {
    release();
    error_.clear();
    holder_ = {};
    const std::filesystem::path locks = folder / "locks";
    std::error_code ec;
    std::filesystem::create_directories(locks, ec);
    const std::filesystem::path path = locks / (name + ".lock");
    bool held = false;
    detail::LockFile* file = detail::LockExclusive(path, me.text(), &held, &error_);
    if (file) {
        handle_ = std::make_unique<Handle>();
        handle_->file = file;
        holder_ = me;
        return Take::Taken;
    }
    if (held) {
        holder_ = LockHolder::parse(detail::ReadLockText(path));
        return Take::Held;
    }
    if (error_.empty()) error_ = path.string();
    return Take::Failed;
}

void LocationLock::release() { handle_.reset(); }

bool LocationLock::held() const { return handle_ != nullptr; }

}  // namespace ops
