// The KV480's Tool Box window: "Config device...".
#pragma once

#include "kit/toolbox_window.h"

namespace kv480 {

class Kv480Window : public kit::ToolBoxWindow {
    Q_OBJECT
public:
    explicit Kv480Window(kit::ToolBoxState& state);

protected:
    void runCommand(int i) override;
};

}  // namespace kv480
