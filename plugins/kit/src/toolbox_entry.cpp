/*
 * Loads the plug-in's icon and runs its window for the length of one host call.
 */
#include "kit/toolbox_entry.h"

#include "ui/dialog.h"
#include "ui/message_box.h"

namespace kit {

QImage PluginIconImage() {
    int size = 0;
    const unsigned char* bytes = PluginIcon(&size);
    QImage img;
    if (bytes && size > 0) img.loadFromData(bytes, size, "PNG");
    return img;
}

int RunToolBox(QWidget* hostWindow, TarvexContext* link, core::LocationRecord* location,
               std::int32_t reserved, const WindowFactory& make) {
    if (!link || !location || !make) return 0;
    try {
        // Declared before the window so that it is destroyed after it: the ToolBoxWindow
        // destructor still writes to the state.
        ToolBoxState state(hostWindow, *link, *location, reserved);
        std::unique_ptr<ui::Dialog> window = make(state);
        if (!window) return 0;
        // The result of exec() is not used; a window that ran counts as success.
        window->exec();
        return 1;
    } catch (...) {
        // Nothing may unwind into the host.
        return 0;
    }
}

}  // namespace kit
