// tarvex fleet run: one poller of the fleet. Its workers claim due lines from the store, poll
// each through the polling ticks into the store, and give them back with how the run ended; a
// keeper renews the leases held while they poll. As many pollers on as many machines as wanted.
#pragma once

#include "app.h"
#include "store/store.h"

#include <string>

namespace cli {

struct FleetRunOptions {
    std::string store;            // --store
    int workers = 4;              // lines polled at once by this poller
    bool once = false;            // end once no line that was due at the start is left
    store::Micros lease = 30'000'000;  // how long a claim holds without renewal
};

int RunFleet(Report& report, const FleetRunOptions& options);

}  // namespace cli
