#include "main_window.h"

namespace host {

void MainWindow::onChooseDirectory() {
    // built with the Exchange panel work
}

void MainWindow::onToggleWide(int) {
    // built with the Exchange panel work
}

void MainWindow::onRefreshTerminals() {
    // built with the Exchange panel work
}

void MainWindow::onRefreshLocal() {
    // built with the Exchange panel work
}

void MainWindow::onDeleteTerminalFile() {
    // built with the Exchange panel work
}

void MainWindow::onDeleteLocalFile() {
    // built with the Exchange panel work
}

}  // namespace host
