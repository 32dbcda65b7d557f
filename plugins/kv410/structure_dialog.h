// Dialog 104 "Record Struct...": the structure editor. Six rows of cells show the fields from
// the first visible one; the selected row's cells are covered by the in-place editors (a name
// edit, a type list and a size list). The scroll bar moves one field per step.
#pragma once

#include "kv410_record.h"
#include "ui/dialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace kv410 {

enum StructureDialogId : int {
    kIdFieldDelimiter = 3000,
    kIdRecordDelimiter = 3001,
    kIdRowNumber = 3002,  // 3002 to 3007
    kIdNameCell = 3008,   // 3008 to 3013
    kIdTypeCell = 3014,   // 3014 to 3019
    kIdSizeCell = 3020,   // 3020 to 3025
    kIdNameEdit = 3026,
    kIdTypeList = 3027,
    kIdSizeList = 3028,
    kIdScrollBar = 3029,
    kIdNew = 3030,
    kIdDel = 3031,
    kIdMoveUp = 3032,
    kIdMoveDown = 3033,
    kIdTotal = 3034,
};

// The editor's state while dialog 104 is open.
struct StructureEditor {
    RecordStructure work{};
    EditorView view;
    // The cell each editor covers (its id), 0 when none.
    int coveredName = 0;
    int coveredType = 0;
    int coveredSize = 0;
};

class StructureDialog : public ui::Dialog {
    Q_OBJECT
public:
    // Edits structure; it is written only on an accepted OK.
    StructureDialog(RecordStructure& structure, QWidget* parent = nullptr);
    void command(int id) override;

    const StructureEditor& editor() const { return editor_; }
    // A cell button gained the focus (clicked or reached by the keyboard).
    void selectCell(int id);
    // The scroll bar's line and page steps (the thumb is not dragged).
    void scrollStep(bool down);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redisplay(int first);
    void apply(const std::optional<EditorStep>& step);
    void recomputeTotal();
    QPushButton* cell(int id) const;
    int selectedField() const;  // with no selected row, row 0's field

    RecordStructure& caller_;
    StructureEditor editor_;
    QComboBox* fieldDelimiter_;
    QComboBox* recordDelimiter_;
    QLineEdit* nameEdit_;
    QComboBox* typeList_;
    QComboBox* sizeList_;
    QScrollBar* scroll_;
    bool filling_ = false;  // the dialog itself is setting an editor, not the user
};

}  // namespace kv410
