#include "ops/poll_ledger_upgrade.h"

#include "core/address.h"

#include <iomanip>
#include <sstream>
#include <system_error>

namespace ops::detail {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFirstHeader = "tarvex poll ledger 1";
constexpr const char* kLogHeader = "tarvex poll ledger 2";

// The poll file as the first version named it: its resolved path, as UTF-8 bytes.
std::string FirstFileName(const fs::path& pollFile) {
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(pollFile, ec), ec);
    const std::u8string u = (ec ? pollFile.lexically_normal() : resolved).u8string();
    return std::string(u.begin(), u.end());
}

}  // namespace

bool ReadLedgerNote(std::istringstream& fields, PollLedger::Note* e) {
    unsigned id = 0, length = 0;
    fields >> std::hex >> e->epoch >> std::dec >> id >> e->end >> length >> std::hex >> e->hash;
    if (!fields || id == 0 || id > 65535 || length > 255) return false;
    e->id = static_cast<std::uint16_t>(id);
    e->length = static_cast<std::uint8_t>(length);
    return true;
}

std::string LedgerFileName(std::uint64_t hash) {
    std::ostringstream name;
    name << std::hex << std::setw(16) << std::setfill('0') << hash << ".ledger";
    return name.str();
}

std::uint64_t LedgerHash(const std::uint8_t* bytes, std::size_t n) {
    std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
    for (std::size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

std::uint64_t LedgerHash(const std::string& s) {
    return LedgerHash(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

fs::path FirstLedgerPath(const fs::path& pollFile, const fs::path& folder) {
    return folder.empty() ? fs::path() : folder / LedgerFileName(LedgerHash(FirstFileName(pollFile)));
}

bool ReadEarlierLedger(const std::string& text, const fs::path& pollFile, const std::string& identity,
                       LedgerNotes* notes, std::string* why) {
    for (auto& list : *notes) list.clear();
    std::istringstream in(text);
    std::string header, file;
    std::getline(in, header);
    const bool first = header == kFirstHeader;
    if (!first && header != kLogHeader) {
        *why = text.empty() ? "empty" : "spoilt, or of no version known";
        return false;
    }
    if (!std::getline(in, file) || file != "file " + (first ? FirstFileName(pollFile) : identity)) {
        *why = "not the ledger of this poll file";
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        char kind = 'n', letter = 0;
        if (!first) fields >> kind;
        fields >> letter;
        const int index = core::AddressIndexChecked(letter);
        if (!fields || index < 0) continue;
        auto& list = (*notes)[static_cast<std::size_t>(index)];
        if (kind == 'c') {
            list.clear();
            continue;
        }
        PollLedger::Note e;
        if (kind != 'n' || !ReadLedgerNote(fields, &e)) continue;
        list.push_back(e);
        // The first version kept notes of several answers and did not say which the terminal
        // heard: the last answer is among the newest of them, and an older note can only match
        // the record it was taken of (same id, epoch and bytes where the file holds them).
        if (list.size() > PollLedger::kMostInAnAnswer) list.erase(list.begin());
    }
    return true;
}

}  // namespace ops::detail
