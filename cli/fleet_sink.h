// The record store standing in for the poll file and its ledger as the drain's sink. Each record
// is committed when it is kept, in one transaction with its guard entry and the lease's fencing
// check: the link library may tell the terminal of a record as soon as the drain has taken it
// (closing the line sends the acknowledgement it holds), so a record must be in the store before
// keep() says it was kept.
#pragma once

#include "ops/record_sink.h"
#include "store/store.h"

#include <string>

namespace cli {

class StoreSink final : public ops::RecordSink {
public:
    StoreSink(store::Store& db, const store::Lease& lease) : db_(db), lease_(lease) {}

    bool begin(char) override;
    bool holds(const ops::RecordKey& key, const std::uint8_t* bytes, std::size_t length) override;
    bool keep(const ops::RecordKey& key, const std::uint8_t* bytes, std::size_t length) override;
    bool sync() override { return true; }  // kept is committed
    void heard(char) override { heard_ = true; }
    void end(char) override {}
    std::string error() const override { return error_; }

    bool fenced() const { return fenced_; }   // the lease was taken over
    long long stored() const { return stored_; }

private:
    store::Store& db_;
    const store::Lease& lease_;
    std::string error_;
    bool heard_ = false;  // the terminal took every record of this drain so far: none comes again
    bool fenced_ = false;
    long long stored_ = 0;
};

}  // namespace cli
