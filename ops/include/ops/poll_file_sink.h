// The drain's records into the poll data file, with its ledger: the file locked for the length
// of each drain, each record appended whole, the ledger's note beside it, both on the disk
// before the request that acknowledges them.
#pragma once

#include "ops/location_lock.h"
#include "ops/poll_file.h"
#include "ops/poll_ledger.h"
#include "ops/record_sink.h"
#include "ops/side_thread.h"

#include <memory>
#include <string>

namespace ops {

class PollFileSink : public RecordSink {
public:
    // file: open. ledgerFolder empty: the user's state folder. me: who this program is, told to
    // whoever finds the file locked. waitMs: how long a drain waits for the file.
    PollFileSink(PollFile& file, LockHolder me, const std::filesystem::path& ledgerFolder = {},
                 int waitMs = kPollFileWaitMs);

    bool begin(char letter) override;
    bool holds(const RecordKey& key, const std::uint8_t* bytes, std::size_t length) override;
    bool keep(const RecordKey& key, const std::uint8_t* bytes, std::size_t length) override;
    bool sync() override;
    void heard(char letter) override;
    void end(char letter) override;
    std::string error() const override { return error_; }
    std::string takeWarning() override;

    // The file was held by another program past the wait (begin() false).
    bool heldByAnother() const { return held_; }
    PollLedger* ledger() { return ledger_.get(); }

private:
    PollFile& file_;
    LockHolder me_;
    std::filesystem::path ledgerFolder_;
    int waitMs_;
    std::unique_ptr<PollLedger> ledger_;
    SideThread ledgerSide_;  // syncs the ledger while this thread syncs the file
    std::string error_;
    std::string warning_;
    bool warned_ = false;  // the ledger's fault is told once per run
    bool readWarned_ = false;  // what stood at the ledger's place was told to be unreadable
    bool held_ = false;
};

}  // namespace ops
