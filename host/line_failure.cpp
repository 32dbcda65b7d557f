/*
 * Turns the link library's last error into a LineReason and builds from it, with one shared text
 * function, the warnings for a failed connect and for a lost line.
 */
#include "line_failure.h"

#include "ops/line_open.h"

#include "string_table.h"
#include "ui/message_box.h"

namespace host {

LineReason ReadLineReason(TarvexContext& link) {
    char text[512] = {};
    const int kind = Tarvex_LastError(&link, text, sizeof text);
    LineReason r;
    // Without a reason the text stays empty, and LineFailureText then adds no paragraph for it.
    if (kind != TARVEX_REASON_NONE) r.text = QString::fromLocal8Bit(text);
    r.permission = kind == TARVEX_REASON_PERMISSION;
    return r;
}

QString LineFailureText(const QString& lead, const LineReason& reason) {
    QString text = lead;
    if (!reason.text.isEmpty()) text += QStringLiteral("\n\n") + reason.text;
    // Tested apart from the text, so the remedy appears even when the library gave no words with
    // its permission error.
    if (reason.permission) text += QStringLiteral("\n\n") + QString::fromLatin1(ops::kPermissionRemedy);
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
