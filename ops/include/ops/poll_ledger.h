// What a poll data file already holds of each terminal's records. A record written (and flushed)
// whose acknowledgement is lost with the line comes again on the next poll; the ledger knows it by
// the id and queue epoch the link library reports (Tarvex_RecordId), by its bytes, and by the file
// still holding those bytes where they were written, so a file emptied or replaced since holds
// nothing of it. It is kept in the user's state folder and outlives a line drop and the program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

namespace ops {

class PollLedger {
public:
    // Records remembered per terminal: more than one poll answer can carry (the records the
    // terminal may not have heard acknowledged when the line went).
    static constexpr std::size_t kRemembered = 128;

    // The ledger of the poll data file at pollFile, kept in folder; by default the "poll" folder
    // of the user's state folder (in memory only when there is none). What an earlier run kept
    // for this file is taken up.
    explicit PollLedger(const std::filesystem::path& pollFile);
    PollLedger(const std::filesystem::path& pollFile, const std::filesystem::path& folder);

    // Whether the poll file already holds this record of the terminal at letter.
    bool holds(char letter, std::uint16_t id, std::uint32_t epoch, const std::uint8_t* bytes,
               std::size_t length) const;
    // Notes a record about to be appended to the poll file, before it is written: should the
    // program stop between the two, the file does not hold it and it is written when it comes
    // again. false when the note could not be kept on disk (it still counts for this run).
    bool note(char letter, std::uint16_t id, std::uint32_t epoch, const std::uint8_t* bytes,
              std::size_t length);

    // Where the ledger is kept (empty: in memory only).
    const std::filesystem::path& file() const { return ledgerFile_; }

private:
    struct Entry {
        std::uint16_t id = 0;
        std::uint32_t epoch = 0;
        std::uint64_t end = 0;     // the poll file's size right after the record
        std::uint8_t length = 0;
        std::uint64_t hash = 0;    // of the record's bytes
    };
    void load();
    bool save() const;
    // Appends the entry's line to the ledger file, or writes the whole file afresh when there is
    // none yet or it has grown past what is remembered (its oldest lines no longer count).
    bool keep(int index, const Entry& e);
    static std::string LineOf(int index, const Entry& e);
    bool fileHolds(const Entry& e, const std::uint8_t* bytes) const;

    std::filesystem::path pollFile_;
    std::filesystem::path ledgerFile_;
    std::array<std::deque<Entry>, 32> entries_;
    bool onDisk_ = false;        // the ledger file holds the header and every entry remembered
    std::size_t fileLines_ = 0;  // entry lines in the ledger file
    std::ofstream append_;       // the ledger file open for appending, while onDisk_
};

}  // namespace ops
