#include "main_window.h"

namespace host {

void MainWindow::onPolling() {
    // built with the polling work
}

}  // namespace host
