// The KV450's Tool Box window: "Config device..." and "Turn off UPS battery".
#pragma once

#include "kit/toolbox_window.h"

namespace kv450 {

// Sends the UPS battery message to the terminal at letter and records the exchange; returns the
// status recorded.
int TurnOffUpsBattery(kit::ToolBoxState& state, char letter);

class Kv450Window : public kit::ToolBoxWindow {
    Q_OBJECT
public:
    explicit Kv450Window(kit::ToolBoxState& state);

protected:
    void runCommand(int i) override;

private:
    void configDevice();
    void turnOffUpsBattery();
};

}  // namespace kv450
