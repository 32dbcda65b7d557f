// The KV410's Tool Box window: "Config device..." and "Define Record Structure...".
#pragma once

#include "kit/toolbox_window.h"
#include "kv410_record.h"

namespace kv410 {

// Sends the structure message to the terminal at letter and records the exchange; a terminal
// that takes it (4) is reset. Returns the status recorded.
int SendRecordStructure(kit::ToolBoxState& state, char letter, const RecordStructure& structure);

class Kv410Window : public kit::ToolBoxWindow {
    Q_OBJECT
public:
    explicit Kv410Window(kit::ToolBoxState& state);

protected:
    void runCommand(int i) override;

private:
    void configDevice();
    void defineRecordStructure();
};

}  // namespace kv410
