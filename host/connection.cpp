#include "main_window.h"

namespace host {

void MainWindow::onConnect() {
    // built with the connection work
}

void MainWindow::onDisconnect() {
    // built with the connection work
}

void MainWindow::keepAliveTick() {
    // built with the connection work
}

void MainWindow::hangUpModem() {
    // built with the connection work
}

}  // namespace host
