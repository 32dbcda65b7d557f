// One address's drain into the record store instead of a poll file: each record goes into the
// store with its guard entry, in one committed transaction that also checks the lease, before it
// is acknowledged. A record the store already holds (sent again after a lost acknowledgement)
// is acknowledged and not stored twice. When the store cannot take a record, or the lease has
// been taken over, the record is rejected and stays on the terminal: nothing is acknowledged
// that is not committed.
#pragma once

#include "ops/poll.h"
#include "store/store.h"

#include "tarvex.h"

#include <functional>
#include <string>

namespace cli {

struct StoreDrain {
    ops::DrainResult drain;   // end WriteFailed when the store failed or the lease was lost
    bool fenced = false;      // the lease was taken over
    std::string error;        // why the store took no more
};

// stop is asked before each request; true ends the drain as "Stop" does.
StoreDrain DrainIntoStore(TarvexContext* ctx, char letter, store::Store& db, const store::Lease& lease,
                          const std::function<bool()>& stop);

}  // namespace cli
