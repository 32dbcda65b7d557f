// The ledgers earlier versions kept, taken up once by the first poll after an upgrade so that the
// records of the last answer they noted are still known when a terminal sends them again.
//   "tarvex poll ledger 1": per poll file, named by the hash of its resolved path (not of what
//     names the file now); a line "letter epoch id end length hash" per record noted, before it
//     was written, the newest 128 of each terminal counting.
//   "tarvex poll ledger 2": at the ledger's own name, a log of "n letter epoch id end length
//     hash" for a record noted and "c letter" for a terminal that heard all noted before.
// Both read as the version that wrote them read them: a line that does not parse (one cut short
// by a stop) is no note. A file with neither header, or not for this poll file, is unreadable.
#pragma once

#include "ops/poll_ledger.h"

#include <array>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace ops::detail {

using LedgerNotes = std::array<std::vector<PollLedger::Note>, 32>;

std::uint64_t LedgerHash(const std::uint8_t* bytes, std::size_t n);
std::uint64_t LedgerHash(const std::string& s);

// The fields of a note after its letter, as every version writes them: "epoch id end length
// hash" (epoch and hash in hex); false when they do not parse.
bool ReadLedgerNote(std::istringstream& fields, PollLedger::Note* e);

// A ledger's file name, from the hash of what names its poll file (every version's rule).
std::string LedgerFileName(std::uint64_t hash);

// Where the first version kept the ledger of pollFile in folder.
std::filesystem::path FirstLedgerPath(const std::filesystem::path& pollFile, const std::filesystem::path& folder);

// Takes up the notes in text, the whole of an earlier ledger of pollFile (identity: what names it
// now). true: notes holds them, per terminal at most an answer's worth (the newest). false: the
// text is no ledger of an earlier version for this file; why says what it is instead.
bool ReadEarlierLedger(const std::string& text, const std::filesystem::path& pollFile, const std::string& identity,
                       LedgerNotes* notes, std::string* why);

}  // namespace ops::detail
