// Dialog 104 "Notification": tells the user that a waited-for call was picked up.
#pragma once

#include "ui/dialog.h"

namespace dial {

class NotificationDialog : public ui::Dialog {
    Q_OBJECT
public:
    explicit NotificationDialog(QWidget* parent = nullptr);
    void command(int id) override;

protected:
    void closeBox() override { endDialog(0); }
};

}  // namespace dial
