/*
 * Lets the user edit a record structure in a working copy and hands it back only on an accepted
 * OK. Edits in the in-place editors go straight into that copy, and the cells beneath are kept in
 * step. Adding, deleting, moving and scrolling yield a step, which is shown by redrawing the rows
 * from the new first field and then selecting a cell, in that order. While the dialog loads its
 * own controls it raises a flag, so that the change handlers and the focus filter do not take this
 * for the user's work.
 */
#include "structure_dialog.h"

#include "kit/list_kit.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace kv410 {

namespace {

// In dialog units: row 2 starts at 44 + 2 * 12 = 68, and a height one less than the step leaves a
// gap of one unit between rows.
constexpr int kRowTop = 44;
constexpr int kRowStep = 12;
constexpr int kRowHeight = 11;

// A cell of the structure table: a push button whose text sits at its left, vertically centred.
class CellButton : public QPushButton {
public:
    explicit CellButton(QWidget* parent) : QPushButton(parent) {
        // An auto-default button takes over the default when it gains the focus; the cells must
        // leave it with OK.
        setAutoDefault(false);
        // Both a click and the Tab key must give the focus, since the dialog selects a cell when
        // the focus reaches it.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton opt;
        initStyleOption(&opt);
        // The style would draw the text centred, so it gets an empty one and draws only the
        // button; the text follows by hand.
        opt.text.clear();
        p.drawControl(QStyle::CE_PushButton, opt);
        const QRect r = rect().adjusted(4, 0, -2, 0);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
};

// Cell ids run down one column, then the next. With six rows, id 3021 is 13 past kIdNameCell:
// column 13 / 6 = 2 (size), row 13 % 6 = 1.
int CellColumn(int id) { return (id - kIdNameCell) / kVisibleRows; }
int CellRow(int id) { return (id - kIdNameCell) % kVisibleRows; }
bool IsCell(int id) { return id >= kIdNameCell && id < kIdNameCell + 3 * kVisibleRows; }

}  // namespace

// The structure is held by reference until OK, so it must outlive the dialog.
StructureDialog::StructureDialog(RecordStructure& structure, QWidget* parent)
    : ui::Dialog(parent), caller_(structure) {
    setWindowTitle(QStringLiteral("Record Struct..."));
    setFixedSizeDlu(286, 162);
    addGroup(QStringLiteral("Record Struct"), 6, 4, 274, 134);

    addLabel(0, QStringLiteral("Field Delimiter"), 14, 16, 58, 10);
    fieldDelimiter_ = new QComboBox(this);
    addControl(fieldDelimiter_, kIdFieldDelimiter, 74, 14, 62, 12);
    addLabel(0, QStringLiteral("Record Delimiter"), 146, 16, 62, 10);
    recordDelimiter_ = new QComboBox(this);
    addControl(recordDelimiter_, kIdRecordDelimiter, 210, 14, 62, 12);

    addLabel(0, QStringLiteral("#"), 12, 32, 18, 10)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addLabel(0, QStringLiteral("Name"), 36, 32, 60, 10);
    addLabel(0, QStringLiteral("Type"), 102, 32, 56, 10);
    addLabel(0, QStringLiteral("Size"), 162, 32, 28, 10);

    for (int r = 0; r < kVisibleRows; ++r) {
        const int y = kRowTop + kRowStep * r;
        addLabel(kIdRowNumber + r, QString(), 12, y, 18, kRowHeight)
            ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const struct {
            int id, x, cx;
        } cells[] = {{kIdNameCell + r, 34, 64}, {kIdTypeCell + r, 100, 58}, {kIdSizeCell + r, 160, 30}};
        for (const auto& c : cells) {
            auto* b = new CellButton(this);
            addControl(b, c.id, c.x, y, c.cx, kRowHeight);
            // The filter turns focus on a cell into a selection of its row.
            b->installEventFilter(this);
        }
    }

    // The editors start at the first row's position with the cells' sizes; selectCell later moves
    // them without resizing.
    nameEdit_ = new QLineEdit(this);
    addControl(nameEdit_, kIdNameEdit, 34, kRowTop, 64, kRowHeight);
    typeList_ = new QComboBox(this);
    addControl(typeList_, kIdTypeList, 100, kRowTop, 58, kRowHeight);
    sizeList_ = new QComboBox(this);
    addControl(sizeList_, kIdSizeList, 160, kRowTop, 30, kRowHeight);
    for (QWidget* e : {static_cast<QWidget*>(nameEdit_), static_cast<QWidget*>(typeList_),
                       static_cast<QWidget*>(sizeList_)})
        e->hide();

    scroll_ = new QScrollBar(Qt::Vertical, this);
    // Five steps and one row height, 5 * 12 + 11 = 71 units, reach exactly from the top of the
    // first row to the bottom of the sixth.
    addControl(scroll_, kIdScrollBar, 192, kRowTop, 10, kRowStep * (kVisibleRows - 1) + kRowHeight);
    scroll_->setSingleStep(1);
    scroll_->setPageStep(kVisibleRows);

    addButton(kIdNew, QStringLiteral("New"), 212, 44, 60, 12);
    addButton(kIdDel, QStringLiteral("Del"), 212, 58, 60, 12);
    addButton(kIdMoveUp, QStringLiteral("Move Up"), 212, 72, 60, 12);
    addButton(kIdMoveDown, QStringLiteral("Move Down"), 212, 86, 60, 12);

    addLabel(0, QStringLiteral("Total Size"), 14, 122, 44, 10);
    addLabel(kIdTotal, QString(), 60, 122, 100, 10);

    addButton(ui::IdOk, QStringLiteral("OK"), 176, 144, 48, 14)->setDefault(true);
    addButton(ui::IdCancel, QStringLiteral("Cancel"), 228, 144, 48, 14);

    // Opening: the working copy, the lists, the first rows.
    editor_.work = caller_;
    // A structure without fields is replaced by the defaults, in the working copy only; the
    // caller's stays empty if the dialog is cancelled.
    if (editor_.work.count == 0) SetDefaults(editor_.work);
    filling_ = true;
    // Code 0 is not offered, so an entry's index is its code less one: code 13 sits at index 12.
    for (int code = 1; code <= 255; ++code) {
        const QString entry = QString::fromLatin1(DelimiterEntryText(code).c_str());
        fieldDelimiter_->addItem(entry);
        recordDelimiter_->addItem(entry);
    }
    // A stored delimiter of 0 has no entry and is shown as code 1, which recomputeTotal then
    // writes into the working copy.
    fieldDelimiter_->setCurrentIndex(std::max<int>(editor_.work.fieldDelimiter, 1) - 1);
    recordDelimiter_->setCurrentIndex(std::max<int>(editor_.work.recordDelimiter, 1) - 1);
    nameEdit_->setMaxLength(kNameLength);
    for (int t = 0; t < kTypeCount; ++t) typeList_->addItem(QString::fromLatin1(TypeText(t)));
    for (int s = 1; s <= kMaxFieldSize; ++s) sizeList_->addItem(QString::number(s));
    filling_ = false;

    connect(fieldDelimiter_, &QComboBox::currentIndexChanged, this, [this] { recomputeTotal(); });
    connect(recordDelimiter_, &QComboBox::currentIndexChanged, this, [this] { recomputeTotal(); });
    connect(nameEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // textChanged also fires when the dialog loads a name into the edit; only the user's
        // typing may reach the working copy.
        if (filling_) return;
        const int row = std::max(editor_.view.selectedRow, 0);
        const int field = editor_.view.first + row;
        if (field >= FieldCount(editor_.work)) return;
        SetFieldName(editor_.work, field, text.toLatin1().toStdString());
        // The cell shows the bytes that will be sent (a character outside Latin-1 becomes "?").
        cell(kIdNameCell + row)->setText(QString::fromLatin1(FieldName(editor_.work, field).c_str()));
    });
    connect(typeList_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Qt reports -1 when a list has no current entry, which is no type to store.
        if (filling_ || index < 0) return;
        const int row = std::max(editor_.view.selectedRow, 0);
        const int field = editor_.view.first + row;
        if (field >= FieldCount(editor_.work)) return;
        SetFieldType(editor_.work, field, index);
        cell(kIdTypeCell + row)->setText(QString::fromLatin1(TypeText(index)));
        const bool fixed = FixedSize(index) != 0;
        sizeList_->setEnabled(!fixed);
        // A type with a fixed size dictates the size, so the list is locked and the size is read
        // back from the working copy. The flag keeps the size handler from storing it as a user's
        // choice.
        if (fixed) {
            filling_ = true;
            sizeList_->setCurrentIndex(FieldSize(editor_.work, field) - 1);
            filling_ = false;
            cell(kIdSizeCell + row)->setText(QString::number(FieldSize(editor_.work, field)));
        }
        recomputeTotal();
    });
    connect(sizeList_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || index < 0) return;
        const int row = std::max(editor_.view.selectedRow, 0);
        const int field = editor_.view.first + row;
        if (field >= FieldCount(editor_.work)) return;
        SetFieldSize(editor_.work, field, index + 1);
        cell(kIdSizeCell + row)->setText(QString::number(index + 1));
        recomputeTotal();
    });
    connect(scroll_, &QScrollBar::actionTriggered, this, [this](int action) {
        // Line and page steps both go through scrollStep; other actions, such as dragging the
        // thumb, change nothing and are undone by the reset below.
        switch (action) {
            case QAbstractSlider::SliderSingleStepAdd:
            case QAbstractSlider::SliderPageStepAdd: scrollStep(true); break;
            case QAbstractSlider::SliderSingleStepSub:
            case QAbstractSlider::SliderPageStepSub: scrollStep(false); break;
            default: break;
        }
        // Whatever the action moved, the bar stays at the first visible field.
        scroll_->setSliderPosition(editor_.view.first);
    });

    // The rows must be filled before one is selected. selectCell leaves the focus in the name
    // edit, so it is moved to the first list afterwards.
    redisplay(0);
    selectCell(kIdNameCell);
    fieldDelimiter_->setFocus();
    kit::CentreInWorkArea(this);
}

QPushButton* StructureDialog::cell(int id) const { return controlAs<QPushButton>(id); }

int StructureDialog::selectedField() const {
    return editor_.view.first + std::max(editor_.view.selectedRow, 0);
}

// Also stores both delimiters, so it has to run before the working copy is measured or handed
// back. An index of 9 becomes code 10.
void StructureDialog::recomputeTotal() {
    editor_.work.fieldDelimiter = static_cast<std::uint8_t>(fieldDelimiter_->currentIndex() + 1);
    editor_.work.recordDelimiter = static_cast<std::uint8_t>(recordDelimiter_->currentIndex() + 1);
    if (auto* total = controlAs<QLabel>(kIdTotal))
        total->setText(QString::fromLatin1(TotalText(TotalSize(editor_.work)).c_str()));
}

// Fills the rows from the working copy, starting at field first. It leaves no row selected and the
// editors hidden, so callers follow it with selectCell.
void StructureDialog::redisplay(int first) {
    // Hiding an editor that has the focus passes the focus on, perhaps to a cell; the flag makes
    // the event filter ignore that.
    filling_ = true;
    StructureEditor& e = editor_;
    e.view.first = first;
    e.view.selectedRow = -1;
    for (int* covered : {&e.coveredName, &e.coveredType, &e.coveredSize}) {
        if (*covered) cell(*covered)->show();
        *covered = 0;
    }
    nameEdit_->hide();
    typeList_->hide();
    sizeList_->hide();

    const int n = FieldCount(e.work);
    scroll_->setRange(0, std::max(LastFirstVisible(e.work), 0));
    // setValue does not emit actionTriggered, so this does not lead back into scrollStep.
    scroll_->setValue(first);
    scroll_->setVisible(n > kVisibleRows);

    for (int r = 0; r < kVisibleRows; ++r) {
        // With first at 3, row 2 shows field 5, numbered 6 because the display counts from one.
        // Rows past the last field are hidden.
        const int f = first + r;
        const bool shown = f < n;
        QWidget* row[] = {control(kIdRowNumber + r), cell(kIdNameCell + r), cell(kIdTypeCell + r),
                          cell(kIdSizeCell + r)};
        for (QWidget* w : row) w->setVisible(shown);
        if (!shown) continue;
        controlAs<QLabel>(kIdRowNumber + r)->setText(QString::number(f + 1));
        cell(kIdNameCell + r)->setText(QString::fromLatin1(FieldName(e.work, f).c_str()));
        cell(kIdTypeCell + r)->setText(QString::fromLatin1(TypeText(TypeIndex(e.work, f))));
        cell(kIdSizeCell + r)->setText(QString::number(FieldSize(e.work, f)));
    }
    recomputeTotal();
    for (int id = kIdNameCell; id < kIdNameCell + 3 * kVisibleRows; ++id) cell(id)->setDefault(false);
    filling_ = false;
}

// Lays all three editors over the cell's row, whichever column was chosen; the column only decides
// which editor gets the focus.
void StructureDialog::selectCell(int id) {
    if (!IsCell(id)) return;
    StructureEditor& e = editor_;
    const int row = CellRow(id);
    const int field = e.view.first + row;
    // A selection posted by the event filter runs later, when the row may no longer hold a field.
    if (field >= FieldCount(e.work)) return;
    filling_ = true;
    e.view.selectedRow = row;

    const QString name = QString::fromLatin1(FieldName(e.work, field).c_str());
    cell(kIdNameCell + row)->setText(name);
    nameEdit_->setText(name);

    const struct {
        QWidget* editor;
        int* covered;
        int cellId;
    } lay[] = {{nameEdit_, &e.coveredName, kIdNameCell + row},
               {typeList_, &e.coveredType, kIdTypeCell + row},
               {sizeList_, &e.coveredSize, kIdSizeCell + row}};
    for (const auto& l : lay) {
        l.editor->move(cell(l.cellId)->pos());
        l.editor->show();
        l.editor->raise();
        // Going from row 1 to row 3, name cell 3009 reappears and 3011 is noted as covered.
        if (*l.covered && *l.covered != l.cellId) cell(*l.covered)->show();
        *l.covered = l.cellId;
    }

    const int type = TypeIndex(e.work, field);
    typeList_->setCurrentIndex(type);
    cell(kIdTypeCell + row)->setText(QString::fromLatin1(TypeText(type)));
    // Only type 0 leaves the size to the user here.
    sizeList_->setEnabled(type == 0);
    sizeList_->setCurrentIndex(FieldSize(e.work, field) - 1);
    cell(kIdSizeCell + row)->setText(QString::number(FieldSize(e.work, field)));

    // Typing into the name edit replaces the name, as in any in-place editor.
    nameEdit_->selectAll();
    // The order must match CellColumn: name, type, size.
    QWidget* focus[] = {nameEdit_, typeList_, sizeList_};
    focus[CellColumn(id)]->setFocus();
    // The cells are hidden only after the focus has moved to an editor; hiding a focused cell
    // would send the focus to the next control in the tab order.
    for (const auto& l : lay) cell(l.cellId)->hide();

    recomputeTotal();
    for (int c = kIdNameCell; c < kIdNameCell + 3 * kVisibleRows; ++c) cell(c)->setDefault(false);
    filling_ = false;
}

// An empty step means there is nothing to show, and the rows and selection stay as they are.
void StructureDialog::apply(const std::optional<EditorStep>& step) {
    if (!step) return;
    redisplay(step->first);
    // With first at 4 and field 7 to select, the row is 3 and the id 3011. The field must lie
    // within the visible rows, or the id would name a cell of another column or none.
    selectCell(kIdNameCell + step->selectField - step->first);
}

void StructureDialog::scrollStep(bool down) {
    apply(down ? ScrollDown(editor_.work, editor_.view) : ScrollUp(editor_.work, editor_.view));
}

bool StructureDialog::eventFilter(QObject* watched, QEvent* event) {
    // Focus that moves while the dialog rearranges its own controls is not a selection.
    if (event->type() == QEvent::FocusIn && !filling_) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus that merely returns, because the window is activated again or a popup closes, must
        // not select a cell anew.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (auto* w = qobject_cast<QWidget*>(watched)) {
                const int id = controlId(w);
                // Posted: the focus change that brought it here finishes first.
                if (IsCell(id)) QMetaObject::invokeMethod(this, [this, id] { selectCell(id); }, Qt::QueuedConnection);
            }
        }
    }
    return ui::Dialog::eventFilter(watched, event);
}

void StructureDialog::command(int id) {
    switch (id) {
        case kIdNew: apply(NewField(editor_.work, editor_.view)); break;
        case kIdDel: apply(DeleteField(editor_.work, editor_.view)); break;
        case kIdMoveUp: apply(MoveFieldUp(editor_.work, editor_.view)); break;
        case kIdMoveDown: apply(MoveFieldDown(editor_.work, editor_.view)); break;
        case ui::IdOk:
            recomputeTotal();
            // Breaking out here keeps the dialog open with the edits intact, so the user can
            // shrink the fields.
            if (TotalSize(editor_.work) > kMaxTotal) break;  // "Too Large!" says why
            // The one place the caller's structure is written. The names are padded there and not
            // in the working copy.
            caller_ = editor_.work;
            PadNames(caller_);
            endDialog(ui::IdOk);
            break;
        case ui::IdCancel: endDialog(ui::IdCancel); break;
        default: break;
    }
}

}  // namespace kv410
