#include "line_failure.h"

#include "string_table.h"
#include "ui/message_box.h"

namespace host {

namespace {

// Serial devices belong to a group (Debian: dialout) whose members may open them.
const char* const kPermissionRemedy =
    "This user may not open the serial device. Add the user to the group that owns it "
    "(usually \"dialout\"): sudo adduser $USER dialout, then log out and in again.";

}  // namespace

LineReason ReadLineReason(TarvexContext& link) {
    char text[512] = {};
    const int kind = Tarvex_LastError(&link, text, sizeof text);
    LineReason r;
    if (kind != TARVEX_REASON_NONE) r.text = QString::fromLocal8Bit(text);
    r.permission = kind == TARVEX_REASON_PERMISSION;
    return r;
}

QString LineFailureText(const QString& lead, const LineReason& reason) {
    QString text = lead;
    if (!reason.text.isEmpty()) text += QStringLiteral("\n\n") + reason.text;
    if (reason.permission) text += QStringLiteral("\n\n") + QString::fromLatin1(kPermissionRemedy);
    return text;
}

void ShowConnectFailure(QWidget* owner, const LineReason& reason) {
    ui::MessageBox(owner, LineFailureText(QStringLiteral("The line could not be opened."), reason),
                   HostText(kStrConnect), ui::Buttons::Ok, ui::Icon::Warning);
}

void ShowLineLost(QWidget* owner, const QString& location, const LineReason& reason) {
    const QString lead = QStringLiteral("The line to \"%1\" was lost.").arg(location);
    ui::MessageBox(owner, LineFailureText(lead, reason), QStringLiteral("Disconnect"), ui::Buttons::Ok,
                   ui::Icon::Warning);
}

}  // namespace host
