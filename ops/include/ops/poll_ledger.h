// What a poll data file holds of the records a terminal may send again. A record written whose
// acknowledgement went with the line (the request that named it was lost, or never sent) is at
// the head of the terminal's queue when it is next polled; only the records of its last answer
// can come back that way, since each request names every record taken before it. The ledger
// keeps those per terminal: id, queue epoch, the record's bytes (by hash and length) and where in
// the poll file they were written, so a file emptied or replaced since holds nothing of them.
// A record is skipped only at the head of the next drain, and only while it matches; the first
// record that does not shows that the terminal heard the rest.
//
// On disk it is a small file in the user's state folder, in two halves: each sync writes
// all that is remembered, with a sequence number and a checksum, over the half that does not hold
// the latest, and makes it durable with the poll file before the request that acknowledges the
// records. A write cut short by a power cut leaves the other half whole. The file keeps its
// size, so its sync is a write over blocks it already has and nothing of the folder or of the
// file's size; it is made afresh (written in full and renamed into place) only the first time
// and when what is remembered outgrows its halves or shrinks well below them. It is only read or
// written while the poll file is locked. Where there is none of this kind yet, the ledger an
// earlier version kept is taken up (poll_ledger_upgrade.h) and written in this kind at the first
// sync.
#pragma once

#include "ops/record_sink.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ops {

namespace detail {
struct PollHandle;
}

class PollLedger {
public:
    // The size of each half of the file: the smallest power of two from kSmallestHalf that holds
    // what is remembered (a full answer of one terminal fits the smallest). The largest holds
    // every note of a full answer (81 records of no bytes at the most) of each of the 32
    // terminals. Halves no larger than needed keep each sync's write small: the system writes
    // back its cached pieces of a file whole, and a piece may span the file.
    static constexpr std::size_t kSmallestHalf = 4096;
    static constexpr std::size_t kLargestHalf = 128 * 1024;
    // The most records an answer carries (of no bytes): the most that can come again.
    static constexpr std::size_t kMostInAnAnswer = 81;

    struct Note {
        std::uint16_t id = 0;
        std::uint32_t epoch = 0;
        std::uint64_t end = 0;  // the poll file's size right after the record
        std::uint8_t length = 0;
        std::uint64_t hash = 0;  // of the record's bytes
    };

    // The ledger of the poll data file pollFile (identity: what names the file, FileIdentity),
    // kept in folder; by default the "poll" folder of the user's state folder (in memory only
    // when there is none).
    PollLedger(const std::filesystem::path& pollFile, const std::string& identity);
    PollLedger(const std::filesystem::path& pollFile, const std::string& identity, const std::filesystem::path& folder);
    ~PollLedger();
    PollLedger(const PollLedger&) = delete;
    PollLedger& operator=(const PollLedger&) = delete;

    // Takes up what is on disk: another program may have polled into the file since.
    void reload();
    // A drain of the terminal at letter starts: what it sends first may be what was noted.
    void beginDrain(char letter);
    // Whether the poll file holds this record, sent again at the head of the drain.
    bool holds(const RecordKey& key, const std::uint8_t* bytes, std::size_t length);
    // Notes a record written to the poll file so that it ends at end (its size after it).
    void note(const RecordKey& key, const std::uint8_t* bytes, std::size_t length, std::uint64_t end);
    // The terminal took every record noted so far: none can come again.
    void heard(char letter);
    // What was noted since the last sync, on the disk. false when it could not be (the
    // protection against doubles after a line drop is off until it can): see error().
    bool sync();

    // Where the ledger is kept (empty: in memory only).
    const std::filesystem::path& file() const { return ledgerFile_; }
    const std::string& error() const { return error_; }
    // Why what stood at the ledger's place could not be taken up by the last reload (empty: it
    // was, or there was none). It is replaced by a ledger that starts empty at the next sync.
    const std::string& readError() const { return readError_; }
    // Records remembered for the terminal at letter.
    std::size_t remembered(char letter) const;

private:
    using Entry = Note;
    static std::string NoteLine(int index, const Entry& e);
    bool fileHolds(const Entry& e, const std::uint8_t* bytes, std::size_t length) const;
    // Takes up the half whose text is given when it is whole and later than what was taken up.
    bool takeHalf(const std::string& text);
    // Takes up the file of an earlier version at path, whose whole text is given (why: why it
    // could not be read, when it could not).
    void takeEarlier(const std::string& text, std::string why, const std::filesystem::path& path);
    // Makes the file afresh with halves of halfBytes, half in the one numbered which (0 or 1),
    // the other empty.
    bool create(const std::string& half, std::size_t halfBytes, std::uint64_t which);
    bool fail(const std::string& why);
    void closeFile();

    std::filesystem::path pollFile_;
    std::string identity_;
    std::filesystem::path ledgerFile_;
    std::filesystem::path earlier_;  // an earlier version's ledger, removed once this one is made
    std::array<std::vector<Entry>, 32> entries_;
    std::array<bool, 32> head_{};  // the drain has not yet had a record that is not noted
    bool changed_ = false;          // noted or heard since the last sync
    std::uint64_t sequence_ = 0;    // of the latest half written; it is in half sequence_ % 2
    std::size_t halfBytes_ = 0;     // of the file handle_ writes
    detail::PollHandle* handle_ = nullptr;
    bool failed_ = false;
    std::string error_;
    std::string readError_;
};

}  // namespace ops
