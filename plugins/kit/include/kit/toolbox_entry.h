// The plug-in's side of the ToolBox contract (toolbox_plugin.h): the entry point's work and
// the texts the host reads. A plug-in's whole export section is
//
//   TARVEX_TOOLBOX_STRINGS("KV450\t\nDevice && UPS Battery Config")
//   TARVEX_TOOLBOX_ENTRY(Kv450Window)        // a kit::ToolBoxWindow taking (ToolBoxState&)
//
// and its icon comes from tarvex_add_plugin(... ICON file.png).
#pragma once

#include "kit/toolbox_state.h"
#include "toolbox_plugin.h"

#include <QImage>

#include <functional>
#include <memory>

namespace ui {
class Dialog;
}

namespace kit {

// The plug-in's icon 101 (PNG bytes built into the library), nullptr when it carries none.
const unsigned char* PluginIcon(int* size);
QImage PluginIconImage();

using WindowFactory = std::function<std::unique_ptr<ui::Dialog>(ToolBoxState&)>;

// What ToolBox does: builds the state for this call, runs the window make() gives modally and
// without an owner, and returns 1 when it ended (0 when the host passed no link or location).
// No exception leaves it.
int RunToolBox(QWidget* hostWindow, TarvexContext* link, core::LocationRecord* location,
               std::int32_t reserved, const WindowFactory& make);

}  // namespace kit

#define TARVEX_TOOLBOX_STRINGS(models_and_description)                                \
    TARVEX_TOOLBOX_EXPORT const char* ToolBoxText(int id) {                            \
        switch (id) {                                                                  \
            case toolbox::kTextSignature: return "Tarvex Comm Manager\n";              \
            case toolbox::kTextModels: return models_and_description;                  \
            default: return nullptr;                                                   \
        }                                                                              \
    }

#define TARVEX_TOOLBOX_ENTRY(WindowClass)                                                     \
    TARVEX_TOOLBOX_EXPORT int ToolBox(QWidget* hostWindow, TarvexContext* link,               \
                                      core::LocationRecord* location, std::int32_t reserved) { \
        return kit::RunToolBox(hostWindow, link, location, reserved,                          \
                               [](kit::ToolBoxState& s) -> std::unique_ptr<ui::Dialog> {      \
                                   return std::make_unique<WindowClass>(s);                   \
                               });                                                            \
    }
