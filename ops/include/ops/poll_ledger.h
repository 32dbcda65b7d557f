// What a poll data file holds of the records a terminal may send again. A record written whose
// acknowledgement went with the line (the request that named it was lost, or never sent) is at
// the head of the terminal's queue when it is next polled; only the records of its last answer
// can come back that way, since each request names every record taken before it. The ledger
// keeps those per terminal: id, queue epoch, the record's bytes (by hash and length) and where in
// the poll file they were written, so a file emptied or replaced since holds nothing of them.
// A record is skipped only at the head of the next drain, and only while it matches; the first
// record that does not shows that the terminal heard the rest.
//
// On disk it is a short log in the user's state folder, appended line by line and made durable
// with the poll file before the request that acknowledges the records; it is compacted to what
// is remembered when it grows. It is only read or written while the poll file is locked.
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
    // Log lines after which the ledger is written afresh with what it remembers.
    static constexpr std::size_t kCompactAfter = 1024;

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
    // Records remembered for the terminal at letter.
    std::size_t remembered(char letter) const;

private:
    struct Entry {
        std::uint16_t id = 0;
        std::uint32_t epoch = 0;
        std::uint64_t end = 0;  // the poll file's size right after the record
        std::uint8_t length = 0;
        std::uint64_t hash = 0;  // of the record's bytes
    };
    static std::string NoteLine(int index, const Entry& e);
    bool fileHolds(const Entry& e, const std::uint8_t* bytes, std::size_t length) const;
    void logLine(const std::string& line);
    bool compact();
    void closeLog();

    std::filesystem::path pollFile_;
    std::string identity_;
    std::filesystem::path ledgerFile_;
    std::array<std::vector<Entry>, 32> entries_;
    std::array<bool, 32> head_{};  // the drain has not yet had a record that is not noted
    std::string pending_;          // lines not yet written to the log
    std::size_t logLines_ = 0;
    detail::PollHandle* log_ = nullptr;
    bool failed_ = false;
    std::string error_;
};

}  // namespace ops
