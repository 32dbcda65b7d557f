// The background file transfer: a worker thread moves a whole terminal file between the line
// and the caller's buffer while the caller's thread only watches the counters.
#pragma once

#include "state.h"

#include <string>

namespace tarvex::link {

enum class BulkDirection { FromTerminal, ToTerminal };

// Starts the worker; false when one is still attached or the request is not sound.
bool startBulk(LinkState& state, BulkDirection direction, char letter, int timeoutMs, std::string name,
               uint8_t* buffer, int32_t size);
// Waits for the worker and releases it. Safe to call at any time.
void finishBulk(LinkState& state);

}  // namespace tarvex::link
