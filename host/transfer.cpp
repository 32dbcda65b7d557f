#include "main_window.h"

namespace host {

void MainWindow::onUpload() {
    // built with the transfer work
}

void MainWindow::onDownload() {
    // built with the transfer work
}

}  // namespace host
