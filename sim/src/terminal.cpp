/*
 * Keeps the state of one simulated terminal: its drive files, its queue of records and its clock.
 * Records join the back of the queue under successive ids and leave from the front once they are
 * marked sent and an acknowledgement names them. An id has meaning only together with the queue's
 * epoch, which is drawn anew when the ids restart. The clock is the host's time plus an offset, so
 * it keeps running after it is set.
 */
#include "tarvex/sim/sim.h"

#include "codec.h"
#include "core/platform.h"
#include "core/text_case.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <random>

namespace tarvex::sim {

namespace {
// Takes exactly 14 digits, YYYYMMDDhhmmss. tm is written only after the last check, so a refused
// text leaves it as it was.
bool parseClock(std::string_view d, std::tm& tm) {
    if (d.size() != 14) return false;
    for (char c : d)
        if (c < '0' || c > '9') return false;
    auto num = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t i = 0; i < n; ++i) v = v * 10 + (d[at + i] - '0');
        return v;
    };
    const int year = num(0, 4), month = num(4, 2), day = num(6, 2);
    const int hour = num(8, 2), minute = num(10, 2), second = num(12, 2);
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be known to be 1 to 12 before it indexes days below.
    if (year < 1900 || year > 2099 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59)
        return false;
    // 20240229 passes, since 2024 makes last 28 + 1 = 29; 19000229 is refused, since 1900 divides
    // by 100 but not by 400.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = days[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day < 1 || day > last) return false;
    tm = {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return true;
}
}  // namespace

// Epochs only need to differ from the one before; a random start keeps two terminals (or two
// runs of the simulator) from sharing theirs.
static uint32_t drawEpoch(uint32_t previous) {
    static std::atomic<uint32_t> counter{std::random_device{}()};
    uint32_t e;
    // The step and the multiplier are both odd, so values do not repeat within 2^32 draws. Zero
    // and previous can each be hit once at most, and the loop ends by the third draw.
    do {
        e = counter.fetch_add(0x9E3779B9u) * 2654435761u;
    } while (e == 0 || e == previous);
    return e;
}

const char* modelName(Model model) { return core::TraitsOf(model).word; }

std::optional<Model> modelFromName(std::string_view name) {
    if (const core::ModelTraits* m = core::ModelNamed(name)) return m->model;
    return std::nullopt;
}

bool NameLess::operator()(const std::string& a, const std::string& b) const { return core::LessNoCase(a, b); }

Terminal::Terminal(char address, Model model, std::string versionText)
    : version(versionText.empty() ? core::TraitsOf(model).version : std::move(versionText)),
      address_(address),
      model_(model) {
    // Without a drive the capacity is zero, which makes freeKb report 0 whatever files holds.
    if (!core::TraitsOf(model).hasDrive) capacityKb = 0;
    queueEpoch = drawEpoch(0);
}

void Terminal::putFile(const std::string& name, Bytes data, bool inUse) {
    DriveFile f;
    f.data = std::move(data);
    f.inUse = inUse;
    // A file already stored under this name is replaced whole, its inUse flag included.
    files[name] = std::move(f);
}

void Terminal::putFile(const std::string& name, std::string_view text, bool inUse) {
    putFile(name, Bytes(text.begin(), text.end()), inUse);
}

DriveFile* Terminal::file(const std::string& name) {
    auto it = files.find(name);
    return it == files.end() ? nullptr : &it->second;
}

bool Terminal::hasFile(const std::string& name) const { return files.count(name) != 0; }

bool Terminal::removeFile(const std::string& name) { return files.erase(name) != 0; }

uint32_t Terminal::usedKb() const {
    uint64_t kb = 0;
    // Each file is rounded up to whole kilobytes: 1 byte counts as 1, 1025 bytes as 2, an empty
    // file as 0.
    for (const auto& [name, f] : files) kb += (f.data.size() + 1023) / 1024;
    return kb > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(kb);
}

uint32_t Terminal::freeKb() const {
    const uint32_t used = usedKb();
    // The subtraction is unsigned and would wrap to a huge number if the files exceeded the
    // capacity.
    return used >= capacityKb ? 0 : capacityKb - used;
}

uint16_t Terminal::queueRecord(Bytes bytes) {
    // Id 0 is never given to a record, because acknowledgeThrough treats it as naming none.
    const uint16_t id = nextRecordId == 0 ? 1 : nextRecordId;
    nextRecordId = link::nextRecordId(id);
    records.push_back(Record{id, std::move(bytes), false});
    return id;
}

size_t Terminal::acknowledgeThrough(uint16_t id) {
    if (id == 0) return 0;
    // Records go out oldest first, so the sent ones are the front of the queue.
    for (size_t i = 0; i < records.size() && records[i].sent; ++i) {
        if (records[i].id != id) continue;
        records.erase(records.begin(), records.begin() + long(i + 1));
        recordsDelivered += i + 1;
        return i + 1;
    }
    return 0;
}

void Terminal::drawNewEpoch() { queueEpoch = drawEpoch(queueEpoch); }

void Terminal::restartRecordIds() {
    // The waiting records are numbered again from 1 in their old order and marked unsent, so they
    // must go out again under the new epoch before an acknowledgement can remove them.
    queueEpoch = drawEpoch(queueEpoch);
    nextRecordId = 1;
    for (Record& r : records) {
        r.id = nextRecordId;
        r.sent = false;
        nextRecordId = link::nextRecordId(nextRecordId);
    }
}

uint16_t Terminal::queueRecord(std::string_view text) { return queueRecord(Bytes(text.begin(), text.end())); }

std::string Terminal::clock() const {
    const std::time_t now = std::time(nullptr) + clockOffsetS_;
    const std::tm tm = core::LocalTime(now);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

bool Terminal::setClock(std::string_view digits) {
    std::tm tm{};
    if (!parseClock(digits, tm)) return false;
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    const std::time_t set = std::mktime(&tm);
    clockOffsetS_ = static_cast<long long>(set) - static_cast<long long>(std::time(nullptr));
    return true;
}

}  // namespace tarvex::sim
