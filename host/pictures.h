// The host's pictures: icon 100 (program, splash, main window). The toggle pictures 101 to 103
// live with the toggle drawing in ui/.
#pragma once

#include <QIcon>

namespace host {

QIcon ProgramIcon();  // icon 100

}  // namespace host
