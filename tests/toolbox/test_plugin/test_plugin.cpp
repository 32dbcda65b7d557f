// A ToolBox plug-in for the tests, built in several variants from this one source: the texts,
// the icon and the entry point are chosen per variant (see ../CMakeLists.txt), so the host's
// rules for candidates can be tried against real libraries.
#include "core/config_block.h"
#include "kit/list_kit.h"
#include "kit/toolbox_entry.h"
#include "kit/toolbox_state.h"
#include "kit/toolbox_window.h"
#include "tarvex.h"

#include <QString>

#include <stdexcept>

#ifndef TP_SIGNATURE
#define TP_SIGNATURE "Tarvex Comm Manager\n"
#endif

namespace {

// Command 0 logs a sent line and a status; command 1 sends a settings record to every enabled
// terminal ("Config device..."), after the select-first rule.
class TestToolBoxWindow : public kit::ToolBoxWindow {
public:
    explicit TestToolBoxWindow(kit::ToolBoxState& s)
        : kit::ToolBoxWindow(s, {QStringLiteral("Log a line"), QStringLiteral("Config device...")}) {}

protected:
    void runCommand(int i) override {
        if (i == 0) {
            kit::LogExchange(history(), QStringLiteral("Test command of ") + windowTitle(), std::nullopt,
                             TARVEX_OK, kit::kHistoryCap);
            return;
        }
        QString line;
        if (kit::GetListSelection(terminalList(), &line, true) < 0) return;
        static const std::uint8_t record[] = {'N', 'B', 'N', 'N', 'N', '0'};  // a KV450 record
        kit::SendDeviceSettings(state(), line, record, sizeof record, false);
    }
};

}  // namespace

TARVEX_TOOLBOX_EXPORT const char* ToolBoxText(int id) {
#ifdef TP_THROW_TEXT
    if (id == toolbox::kTextModels) throw std::runtime_error("no texts today");
#endif
    switch (id) {
        case toolbox::kTextSignature: return TP_SIGNATURE;
        case toolbox::kTextModels: return TP_MODELS;
        default: return nullptr;
    }
}

#if defined(TP_THROW_ENTRY)
// A plug-in written without the kit, whose entry lets an exception out.
TARVEX_TOOLBOX_EXPORT int ToolBox(QWidget*, TarvexContext*, core::LocationRecord*, std::int32_t) {
    throw std::runtime_error("out of paper");
}
#elif !defined(TP_NO_ENTRY)
TARVEX_TOOLBOX_ENTRY(TestToolBoxWindow)
#endif
