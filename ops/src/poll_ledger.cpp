#include "ops/poll_ledger.h"

#include "core/address.h"
#include "core/replace_file.h"
#include "ops/poll_file.h"
#include "ops/poll_ledger_upgrade.h"
#include "ops/state_folder.h"

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <system_error>

namespace ops {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHeader = "tarvex poll ledger 3";

std::uint64_t Hash(const std::uint8_t* bytes, std::size_t n) { return detail::LedgerHash(bytes, n); }

std::uint64_t Hash(const std::string& s) { return detail::LedgerHash(s); }

// Larger than any ledger of any version: what stands there is not read whole.
constexpr std::uintmax_t kReadAtMost = 4 * PollLedger::kLargestHalf;

// The whole of the file at path; false when there is none (or it cannot be opened).
bool ReadWhole(const fs::path& path, std::string* text, std::string* why) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return false;
    if (size > kReadAtMost) {
        *text = {};
        *why = "larger than any poll ledger";
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    text->assign(static_cast<std::size_t>(size), '\0');
    if (!in || !in.read(text->data(), static_cast<std::streamsize>(size))) {
        *text = {};
        *why = "it could not be opened";
        return true;
    }
    why->clear();
    return true;
}

fs::path LedgerPath(const std::string& identity, const fs::path& folder) {
    return folder.empty() ? fs::path() : folder / detail::LedgerFileName(Hash(identity));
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
    closeFile();
}

void PollLedger::closeFile() {
    if (!handle_) return;
    bool ok = true;
    detail::ClosePoll(handle_, &ok);
    handle_ = nullptr;
}

std::size_t PollLedger::remembered(char letter) const {
    const int index = core::AddressIndexChecked(letter);
    return index < 0 ? 0 : entries_[static_cast<std::size_t>(index)].size();
}

// A half of the file: the header, the poll file it speaks for, its sequence number, a line per
// record remembered, then "end" and the hash of everything before that line; what follows it is
// left over from earlier writes.
//   "n letter epoch id end length hash"  a record noted (epoch and hash in hex)
bool PollLedger::takeHalf(const std::string& text) {
    std::array<std::vector<Entry>, 32> entries;
    std::uint64_t sequence = 0;
    std::size_t at = 0;
    int lineNo = 0;
    while (at < text.size()) {
        const std::size_t eol = text.find('\n', at);
        if (eol == std::string::npos) return false;
        const std::string line = text.substr(at, eol - at);
        ++lineNo;
        if (lineNo == 1 && line != kHeader) return false;
        if (lineNo == 2 && line != "file " + identity_) return false;
        if (lineNo == 3) {
            std::istringstream fields(line);
            std::string word;
            if (!(fields >> word >> sequence) || word != "seq") return false;
        }
        if (lineNo > 3 && line.compare(0, 4, "end ") == 0) {
            // Whole only when the hash of what came before is this one: a write cut short mixes
            // the new text with what was there.
            std::istringstream fields(line.substr(4));
            std::uint64_t hash = 0;
            if (!(fields >> std::hex >> hash) || hash != Hash(reinterpret_cast<const std::uint8_t*>(text.data()), at))
                return false;
            if (sequence <= sequence_) return false;
            sequence_ = sequence;
            entries_ = std::move(entries);
            return true;
        }
        if (lineNo > 3) {
            std::istringstream fields(line);
            char kind = 0, letter = 0;
            fields >> kind >> letter;
            const int index = core::AddressIndexChecked(letter);
            Entry e;
            if (kind != 'n' || !fields || index < 0 || !detail::ReadLedgerNote(fields, &e)) return false;
            entries[static_cast<std::size_t>(index)].push_back(e);
        }
        at = eol + 1;
    }
    return false;
}

void PollLedger::reload() {
    closeFile();
    for (auto& list : entries_) list.clear();
    changed_ = false;
    sequence_ = 0;
    halfBytes_ = 0;
    earlier_.clear();
    readError_.clear();
    if (ledgerFile_.empty()) return;
    std::string text, why;
    if (!ReadWhole(ledgerFile_, &text, &why)) {
        // None of this kind yet: the first version's, named otherwise, may be there.
        const fs::path first = detail::FirstLedgerPath(pollFile_, ledgerFile_.parent_path());
        if (first != ledgerFile_ && ReadWhole(first, &text, &why)) takeEarlier(text, why, first);
        return;
    }
    const std::size_t halfBytes = text.size() / 2;
    // A file of another size is none of this kind: an earlier version's (the log of the one
    // before, or on Windows the first's for a name without capitals), or something else.
    if (halfBytes < kSmallestHalf || halfBytes > kLargestHalf || (halfBytes & (halfBytes - 1)) != 0 ||
        text.size() != 2 * halfBytes) {
        takeEarlier(text, why, ledgerFile_);
        return;
    }
    bool taken = false;
    for (std::size_t i = 0; i < 2; ++i) taken = takeHalf(text.substr(i * halfBytes, halfBytes)) || taken;
    if (!taken) {
        takeEarlier(text, why, ledgerFile_);
        return;
    }
    handle_ = detail::OpenForUpdate(ledgerFile_.string(), &why);
    if (handle_) halfBytes_ = halfBytes;
}

void PollLedger::takeEarlier(const std::string& text, std::string why, const fs::path& path) {
    detail::LedgerNotes notes;
    if (!why.empty() || !detail::ReadEarlierLedger(text, pollFile_, identity_, &notes, &why)) {
        for (auto& list : entries_) list.clear();
        sequence_ = 0;
        readError_ = "the poll ledger " + path.string() + " cannot be read (" + why + ")";
    } else {
        entries_ = std::move(notes);
    }
    // Written in this kind at the first sync, in place of what was there.
    changed_ = true;
    if (path != ledgerFile_) earlier_ = path;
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
    changed_ = true;
}

void PollLedger::heard(char letter) {
    const int index = core::AddressIndexChecked(letter);
    if (index < 0) return;
    auto& list = entries_[static_cast<std::size_t>(index)];
    head_[static_cast<std::size_t>(index)] = false;
    if (list.empty()) return;
    list.clear();
    changed_ = true;
}

std::string PollLedger::NoteLine(int index, const Entry& e) {
    char line[96];
    std::snprintf(line, sizeof line, "n %c %" PRIx32 " %u %" PRIu64 " %u %" PRIx64 "\n", core::AddressLetter(index),
                  e.epoch, unsigned(e.id), e.end, unsigned(e.length), e.hash);
    return line;
}

bool PollLedger::fail(const std::string& why) {
    error_ = "the poll ledger " + ledgerFile_.string() + " cannot be written: " + why;
    failed_ = true;
    closeFile();  // made afresh at the next sync
    return false;
}

bool PollLedger::sync() {
    if (ledgerFile_.empty() || !changed_) return !failed_;
    const std::uint64_t sequence = sequence_ + 1;
    std::string text = std::string(kHeader) + "\nfile " + identity_ + "\nseq " + std::to_string(sequence) + "\n";
    for (int i = 0; i < 32; ++i)
        for (const Entry& e : entries_[static_cast<std::size_t>(i)]) text += NoteLine(i, e);
    char end[32];
    std::snprintf(end, sizeof end, "end %" PRIx64 "\n", Hash(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    text += end;
    if (text.size() > kLargestHalf) return fail("more records noted than it has room for");
    // Made afresh with halves of another size when what is remembered has outgrown them, or
    // has become small again after a while with many.
    std::size_t halfBytes = halfBytes_;
    if (!handle_ || text.size() > halfBytes || (halfBytes > kSmallestHalf && text.size() <= kSmallestHalf / 4)) {
        halfBytes = kSmallestHalf;
        while (halfBytes < text.size()) halfBytes *= 2;
    }
    std::string why;
    if (!handle_ || halfBytes != halfBytes_) {
        if (!create(text, halfBytes, sequence % 2)) return false;
    } else if (!detail::WriteAt(handle_, (sequence % 2) * halfBytes, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &why) ||
               !detail::SyncPoll(handle_, &why)) {
        return fail(why);
    }
    sequence_ = sequence;
    changed_ = false;
    failed_ = false;
    if (!earlier_.empty()) {
        // Its notes are in this one now; left, it would be taken up again were this one lost.
        std::error_code ec;
        fs::remove(earlier_, ec);
        earlier_.clear();
    }
    return true;
}

bool PollLedger::create(const std::string& half, std::size_t halfBytes, std::uint64_t which) {
    closeFile();
    std::string text(2 * halfBytes, '\0');
    text.replace(static_cast<std::size_t>(which * halfBytes), half.size(), half);
    std::error_code ec;
    fs::create_directories(ledgerFile_.parent_path(), ec);
    // Put in place whole, so a stop half-way leaves the old file as it was.
    std::string why;
    if (!core::ReplaceFileWhole(ledgerFile_.string(), ".new", text, &why)) return fail(why);
    handle_ = detail::OpenForUpdate(ledgerFile_.string(), &why);
    if (!handle_) return fail(why);
    halfBytes_ = halfBytes;
    return true;
}

}  // namespace ops
