#include "main_window.h"

namespace host {

void MainWindow::onToolBox() {
    // built with the ToolBox work
}

}  // namespace host
