#include "main_window.h"

namespace host {

void MainWindow::onRun() {
    // built with the terminal commands work
}

void MainWindow::onReset() {
    // built with the terminal commands work
}

void MainWindow::onRunCommand() {
    // built with the terminal commands work
}

void MainWindow::onSetDateTime() {
    // built with the terminal commands work
}

}  // namespace host
