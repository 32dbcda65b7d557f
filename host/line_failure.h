// What the main window says when its line cannot be opened or goes away by itself: the link
// library's reason, and for a serial device this user may not open, how to get the right.
#pragma once

#include "tarvex.h"

#include <QString>

class QWidget;

namespace host {

struct LineReason {
    QString text;             // empty when the library had nothing to tell
    bool permission = false;  // this user may not open the serial device
};

// The library's reason. Read it before Tarvex_Disconnect or another set-up call, which make
// the library forget it.
LineReason ReadLineReason(TarvexContext& link);

// The text of a message: lead, a blank line, the reason (when there is one) and, for a
// permission failure, the remedy.
QString LineFailureText(const QString& lead, const LineReason& reason);

// A connect that failed: a message box captioned "Connect".
void ShowConnectFailure(QWidget* owner, const LineReason& reason);

// A line that went away under an open connection, noticed at the next line call: a message
// box captioned "Disconnect" naming the location.
void ShowLineLost(QWidget* owner, const QString& location, const LineReason& reason);

}  // namespace host
