#include "ops/poll_ledger.h"

#include "core/address.h"
#include "core/platform.h"
#include "ops/poll_file.h"
#include "ops/state_folder.h"

#include <fstream>
#include <iomanip>
#include <sstream>
#include <system_error>

namespace ops {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHeader = "tarvex poll ledger 2";

std::uint64_t Hash(const std::uint8_t* bytes, std::size_t n) {
    std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
    for (std::size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

std::uint64_t Hash(const std::string& s) { return Hash(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }

fs::path LedgerPath(const std::string& identity, const fs::path& folder) {
    if (folder.empty()) return {};
    std::ostringstream name;
    name << std::hex << std::setw(16) << std::setfill('0') << Hash(identity) << ".ledger";
    return folder / name.str();
}

fs::path DefaultFolder() {
    const fs::path state = StateFolder();
    return state.empty() ? state : state / "poll";
}

}  // namespace

PollLedger::PollLedger(const fs::path& pollFile, const std::string& identity)
    : PollLedger(pollFile, identity, DefaultFolder()) {}

PollLedger::PollLedger(const fs::path& pollFile, const std::string& identity, const fs::path& folder)
    : pollFile_(pollFile), identity_(identity), ledgerFile_(LedgerPath(identity, folder)) {
    reload();
}

PollLedger::~PollLedger() {
    sync();
    closeLog();
}

void PollLedger::closeLog() {
    if (!log_) return;
    bool ok = true;
    detail::ClosePoll(log_, &ok);
    log_ = nullptr;
}

std::size_t PollLedger::remembered(char letter) const {
    const int index = core::AddressIndexChecked(letter);
    return index < 0 ? 0 : entries_[static_cast<std::size_t>(index)].size();
}

// The log: the header, the poll file it speaks for, then one line per event, in order:
//   "n letter epoch id end length hash"  a record noted (epoch and hash in hex)
//   "c letter"                           the terminal heard every record noted before
void PollLedger::reload() {
    closeLog();
    pending_.clear();
    for (auto& list : entries_) list.clear();
    logLines_ = 0;
    if (ledgerFile_.empty()) return;
    std::ifstream in(ledgerFile_, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return;
    if (!std::getline(in, line) || line != "file " + identity_) return;
    while (std::getline(in, line)) {
        ++logLines_;
        std::istringstream fields(line);
        char kind = 0, letter = 0;
        fields >> kind >> letter;
        const int index = core::AddressIndexChecked(letter);
        if (!fields || index < 0) continue;
        auto& list = entries_[static_cast<std::size_t>(index)];
        if (kind == 'c') {
            list.clear();
            continue;
        }
        Entry e;
        unsigned id = 0, length = 0;
        fields >> std::hex >> e.epoch >> std::dec >> id >> e.end >> length >> std::hex >> e.hash;
        // A line cut short by a stop half-way through it is no note.
        if (kind != 'n' || !fields || id == 0 || id > 65535 || length > 255) continue;
        e.id = static_cast<std::uint16_t>(id);
        e.length = static_cast<std::uint8_t>(length);
        list.push_back(e);
    }
    in.close();
    std::string why;
    log_ = detail::OpenAppending(ledgerFile_.string(), &why);
}

void PollLedger::beginDrain(char letter) {
    const int index = core::AddressIndexChecked(letter);
    if (index >= 0) head_[static_cast<std::size_t>(index)] = !entries_[static_cast<std::size_t>(index)].empty();
}

bool PollLedger::fileHolds(const Entry& e, const std::uint8_t* bytes, std::size_t length) const {
    if (e.end < length) return false;
    std::ifstream in(pollFile_, std::ios::binary);
    if (!in) return false;
    in.seekg(static_cast<std::streamoff>(e.end - length));
    std::string got(length, '\0');
    if (length && !in.read(got.data(), static_cast<std::streamsize>(length))) return false;
    return got.compare(0, length, reinterpret_cast<const char*>(bytes), length) == 0;
}

bool PollLedger::holds(const RecordKey& key, const std::uint8_t* bytes, std::size_t length) {
    const int index = core::AddressIndexChecked(key.letter);
    if (index < 0 || key.id == 0) return false;
    const std::size_t i = static_cast<std::size_t>(index);
    if (!head_[i]) return false;
    const std::uint64_t hash = Hash(bytes, length);
    for (const Entry& e : entries_[i]) {
        // A record too long to leave room for the epoch entry in its answer comes without an
        // epoch after a reconnect: the one noted under the terminal's epoch is still it.
        const bool epochMatches = e.epoch == key.epoch || (key.epoch == 0 && length > 245);
        if (e.id == key.id && epochMatches && e.length == length && e.hash == hash && fileHolds(e, bytes, length))
            return true;
    }
    // Not sent again: the terminal is past what was noted, it heard it all.
    head_[i] = false;
    heard(key.letter);
    return false;
}

void PollLedger::note(const RecordKey& key, const std::uint8_t* bytes, std::size_t length, std::uint64_t end) {
    const int index = core::AddressIndexChecked(key.letter);
    if (index < 0 || key.id == 0 || length > 255) return;
    Entry e;
    e.id = key.id;
    e.epoch = key.epoch;
    e.end = end;
    e.length = static_cast<std::uint8_t>(length);
    e.hash = Hash(bytes, length);
    entries_[static_cast<std::size_t>(index)].push_back(e);
    logLine(NoteLine(index, e));
}

void PollLedger::heard(char letter) {
    const int index = core::AddressIndexChecked(letter);
    if (index < 0) return;
    auto& list = entries_[static_cast<std::size_t>(index)];
    head_[static_cast<std::size_t>(index)] = false;
    if (list.empty()) return;
    list.clear();
    logLine(std::string("c ") + letter + '\n');
}

std::string PollLedger::NoteLine(int index, const Entry& e) {
    std::ostringstream out;
    out << "n " << core::AddressLetter(index) << ' ' << std::hex << e.epoch << std::dec << ' ' << e.id << ' ' << e.end
        << ' ' << unsigned(e.length) << ' ' << std::hex << e.hash << '\n';
    return out.str();
}

void PollLedger::logLine(const std::string& line) {
    if (ledgerFile_.empty()) return;
    pending_ += line;
    ++logLines_;
}

bool PollLedger::sync() {
    if (ledgerFile_.empty() || pending_.empty()) return !failed_;
    if (logLines_ > kCompactAfter || !log_) {
        // Written afresh: the first time (there may be no log, or one of another file) and when
        // the log has grown well past what is remembered.
        if (!compact()) return false;
    } else {
        std::string why;
        const std::size_t n = detail::AppendBytes(log_, reinterpret_cast<const std::uint8_t*>(pending_.data()),
                                                  pending_.size(), &why);
        if (n != pending_.size() || !detail::SyncPoll(log_, &why)) {
            error_ = "the poll ledger " + ledgerFile_.string() + " cannot be written: " + why;
            failed_ = true;
            closeLog();  // written afresh at the next sync
            return false;
        }
    }
    pending_.clear();
    failed_ = false;
    return true;
}

bool PollLedger::compact() {
    closeLog();
    std::string text = std::string(kHeader) + "\nfile " + identity_ + "\n";
    logLines_ = 0;
    for (int i = 0; i < 32; ++i)
        for (const Entry& e : entries_[static_cast<std::size_t>(i)]) {
            text += NoteLine(i, e);
            ++logLines_;
        }
    std::error_code ec;
    fs::create_directories(ledgerFile_.parent_path(), ec);
    fs::path aside = ledgerFile_;
    aside += ".new";
    std::string why;
    const auto fail = [&](const std::string& what) {
        error_ = "the poll ledger " + ledgerFile_.string() + " cannot be written: " + what;
        failed_ = true;
        fs::remove(aside, ec);
        return false;
    };
    detail::PollHandle* h = detail::OpenAppending(aside.string(), &why);
    if (!h) return fail(why);
    const bool written = detail::TruncatePoll(h, 0, &why) &&
                         detail::AppendBytes(h, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                             &why) == text.size() &&
                         detail::SyncPoll(h, &why);
    bool closed = true;
    detail::ClosePoll(h, &closed);
    if (!written || !closed) return fail(why.empty() ? "not closed" : why);
    // Replaced by a rename, so a stop half-way leaves the old log whole; the folder is synced so
    // the new name survives a power cut.
    fs::rename(aside, ledgerFile_, ec);
    if (ec) return fail(ec.message());
    core::SyncFolder(ledgerFile_.parent_path().string());
    log_ = detail::OpenAppending(ledgerFile_.string(), &why);
    if (!log_) return fail(why);
    return true;
}

}  // namespace ops
