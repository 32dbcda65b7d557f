#include "hn700_window.h"
namespace hn700 {
void Hn700Window::onDefineKey(int) {}
}  // namespace hn700
