#include "main_window.h"
#include "toolbox_reader.h"
#include "toolbox_window.h"

namespace host {

void MainWindow::onToolBox() {
    BusyScope busy(state);
    // Hidden without the dialog's own hiding, which would end the main window's exec().
    setEnabled(false);
    QWidget::setVisible(false);
    {
        ToolBoxWindow box(this, &state.link, state.current, PluginFolder());
        box.exec();
    }
    QWidget::setVisible(true);
    setEnabled(true);
    raise();
    activateWindow();
}

}  // namespace host
