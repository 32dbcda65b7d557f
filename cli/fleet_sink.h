// The record store standing in for the poll file and its ledger as the drain's sink: the records
// of one answer of the terminal are kept in memory and committed in one transaction (with their
// guard entries and the lease's fencing check) when the drain asks for them to be made durable,
// which it does before the request that acknowledges them. A commit that fails leaves them on
// the terminal: the drain takes their acknowledgements back from the link library.
#pragma once

#include "ops/record_sink.h"
#include "store/store.h"

#include <string>
#include <vector>

namespace cli {

class StoreSink final : public ops::RecordSink {
public:
    StoreSink(store::Store& db, const store::Lease& lease) : db_(db), lease_(lease) {}

    bool begin(char) override;
    bool holds(const ops::RecordKey& key, const std::uint8_t* bytes, std::size_t length) override;
    bool keep(const ops::RecordKey& key, const std::uint8_t* bytes, std::size_t length) override;
    bool sync() override;
    void heard(char) override { heard_ = true; }
    void end(char) override {}
    std::string error() const override { return error_; }

    bool fenced() const { return fenced_; }   // the lease was taken over
    long long stored() const { return stored_; }

private:
    store::Store& db_;
    const store::Lease& lease_;
    std::vector<store::Incoming> pending_;  // kept, not yet committed
    std::string error_;
    bool heard_ = false;  // the terminal took every record of this drain so far: none comes again
    bool fenced_ = false;
    long long stored_ = 0;
};

}  // namespace cli
