#include "ops/poll_ledger.h"

#include "core/address.h"
#include "ops/state_folder.h"

#include <fstream>
#include <iomanip>
#include <sstream>
#include <system_error>
#include <vector>

namespace ops {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHeader = "tarvex poll ledger 1";

std::uint64_t Hash(const std::uint8_t* bytes, std::size_t n) {
    std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
    for (std::size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

std::uint64_t Hash(const std::string& s) {
    return Hash(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// The path as UTF-8 bytes, the same on every system.
std::string PathText(const fs::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

// One spelling per file, whichever way the caller named it.
fs::path Normal(const fs::path& p) {
    std::error_code ec;
    fs::path abs = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return ec ? p.lexically_normal() : abs;
}

fs::path LedgerPath(const fs::path& pollFile, const fs::path& folder) {
    if (folder.empty()) return {};
    std::ostringstream name;
    name << std::hex << std::setw(16) << std::setfill('0') << Hash(PathText(pollFile)) << ".ledger";
    return folder / name.str();
}

}  // namespace

PollLedger::PollLedger(const fs::path& pollFile) : PollLedger(pollFile, [] {
    const fs::path state = StateFolder();
    return state.empty() ? state : state / "poll";
}()) {}

PollLedger::PollLedger(const fs::path& pollFile, const fs::path& folder)
    : pollFile_(Normal(pollFile)), ledgerFile_(LedgerPath(pollFile_, folder)) {
    load();
}

bool PollLedger::fileHolds(const Entry& e, const std::uint8_t* bytes) const {
    if (e.end < e.length) return false;
    std::ifstream in(pollFile_, std::ios::binary);
    if (!in) return false;
    in.seekg(static_cast<std::streamoff>(e.end - e.length));
    std::vector<char> got(e.length);
    if (e.length && !in.read(got.data(), static_cast<std::streamsize>(e.length))) return false;
    for (std::size_t i = 0; i < e.length; ++i)
        if (static_cast<std::uint8_t>(got[i]) != bytes[i]) return false;
    return true;
}

bool PollLedger::holds(char letter, std::uint16_t id, std::uint32_t epoch, const std::uint8_t* bytes,
                       std::size_t length) const {
    const int index = core::AddressIndexChecked(letter);
    if (index < 0 || id == 0) return false;
    const std::uint64_t hash = Hash(bytes, length);
    for (const Entry& e : entries_[static_cast<std::size_t>(index)])
        if (e.id == id && e.epoch == epoch && e.length == length && e.hash == hash) return fileHolds(e, bytes);
    return false;
}

bool PollLedger::note(char letter, std::uint16_t id, std::uint32_t epoch, const std::uint8_t* bytes,
                      std::size_t length) {
    const int index = core::AddressIndexChecked(letter);
    if (index < 0 || id == 0 || length > 255) return false;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(pollFile_, ec);
    Entry e;
    e.id = id;
    e.epoch = epoch;
    e.end = (ec ? 0 : static_cast<std::uint64_t>(size)) + length;
    e.length = static_cast<std::uint8_t>(length);
    e.hash = Hash(bytes, length);
    auto& list = entries_[static_cast<std::size_t>(index)];
    list.push_back(e);
    if (list.size() > kRemembered) list.pop_front();
    return keep(index, e);
}

std::string PollLedger::LineOf(int index, const Entry& e) {
    std::ostringstream out;
    out << core::AddressLetter(index) << ' ' << std::hex << e.epoch << std::dec << ' ' << e.id << ' ' << e.end << ' '
        << unsigned(e.length) << ' ' << std::hex << e.hash << std::dec << '\n';
    return out.str();
}

bool PollLedger::keep(int index, const Entry& e) {
    if (ledgerFile_.empty()) return false;
    // One line appended per record: a poll of many lines at once notes thousands of records a
    // second, and writing every ledger afresh for each of them took the disk from the lines.
    // Loading keeps the newest entries per terminal, so the lines that have dropped out of
    // memory do no harm until the next rewrite clears them.
    if (onDisk_ && fileLines_ < 4 * kRemembered) {
        if (!append_.is_open()) append_.open(ledgerFile_, std::ios::binary | std::ios::app);
        const std::string line = LineOf(index, e);
        if (append_.write(line.data(), static_cast<std::streamsize>(line.size())) && append_.flush()) {
            ++fileLines_;
            return true;
        }
    }
    // The file is replaced by a rename: the stream would go on writing into the old one.
    append_.close();
    append_.clear();
    onDisk_ = save();
    fileLines_ = 0;
    for (const auto& list : entries_) fileLines_ += list.size();
    return onDisk_;
}

// The ledger file: the header, the poll file it speaks for, then one line per record kept:
// "letter epoch id end length hash", epoch and hash in hex.
void PollLedger::load() {
    if (ledgerFile_.empty()) return;
    std::ifstream in(ledgerFile_);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return;
    if (!std::getline(in, line) || line != "file " + PathText(pollFile_)) return;
    onDisk_ = true;
    while (std::getline(in, line)) {
        ++fileLines_;
        std::istringstream fields(line);
        char letter = 0;
        Entry e;
        unsigned id = 0, length = 0;
        fields >> letter >> std::hex >> e.epoch >> std::dec >> id >> e.end >> length >> std::hex >> e.hash;
        const int index = core::AddressIndexChecked(letter);
        if (!fields || index < 0 || id == 0 || id > 65535 || length > 255) continue;
        e.id = static_cast<std::uint16_t>(id);
        e.length = static_cast<std::uint8_t>(length);
        auto& list = entries_[static_cast<std::size_t>(index)];
        list.push_back(e);
        if (list.size() > kRemembered) list.pop_front();
    }
}

bool PollLedger::save() const {
    if (ledgerFile_.empty()) return false;
    std::ostringstream out;
    out << kHeader << '\n' << "file " << PathText(pollFile_) << '\n';
    for (int i = 0; i < 32; ++i)
        for (const Entry& e : entries_[static_cast<std::size_t>(i)]) out << LineOf(i, e);
    std::error_code ec;
    fs::create_directories(ledgerFile_.parent_path(), ec);
    // Written aside and renamed over the old one: a stop half-way leaves the old ledger whole.
    fs::path aside = ledgerFile_;
    aside += ".new";
    {
        std::ofstream f(aside, std::ios::binary | std::ios::trunc);
        const std::string text = out.str();
        if (!f.write(text.data(), static_cast<std::streamsize>(text.size())) || !f.flush()) return false;
    }
    fs::rename(aside, ledgerFile_, ec);
    return !ec;
}

}  // namespace ops
