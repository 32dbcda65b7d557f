// Choose Directory, dialog 105: picks a local directory for a location. Used by the Location
// dialog, the main window's "..." button and the HN700 plug-in.
#pragma once

#include "ui/export.h"

#include "ui/dialog.h"
#include "ui/directory_chooser.h"

#include <cstddef>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;

namespace ui {

class TARVEX_UI_API ChooseDirectoryDialog : public Dialog {
    Q_OBJECT
public:
    enum Id : int { kIdPath = 3000, kIdDirectories = 3001, kIdDrives = 3002 };

    // Works on the directory field (size bytes, a zero-terminated path); OK stores the chosen
    // path there, ending with the separator.
    ChooseDirectoryDialog(char* field, std::size_t size, QWidget* parent = nullptr);
    // The same on a given drive list (tests, or a caller with drives of its own).
    ChooseDirectoryDialog(char* field, std::size_t size, std::vector<std::string> drives,
                          QWidget* parent = nullptr);

    void command(int id) override;

    const DirectoryChooser& chooser() const { return chooser_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void showPath();       // the working path into the edit, its entries into the list
    void applyEdit();      // the edit's text checked as the working path
    void onOk();

    char* field_;
    std::size_t size_;
    DirectoryChooser chooser_;
    QLineEdit* edit_ = nullptr;
    QComboBox* drives_ = nullptr;
};

// Runs dialog 105 over owner on the field: 1 OK (path stored), 2 Cancel.
TARVEX_UI_API int ChooseDirectory(QWidget* owner, char* field, std::size_t size);

}  // namespace ui
