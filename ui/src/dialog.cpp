/*
 * Gives dialogs numbered controls, a layout in dialog units and one place where commands arrive.
 * The add functions create a child, number and place it, and route clicks and double-clicks
 * through commandFrom to command, which a derived dialog overrides. Enter, Escape and reject call
 * command directly with the OK or Cancel number. firstPaint runs once per dialog, from the first
 * paint or from a timer started on showing, whichever comes first.
 */
#include "ui/dialog.h"

#include "ui/line_call.h"
#include "ui/line_list.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace ui {

namespace {
constexpr const char* kIdProperty = "controlId";
}

// Each NoteWindowOpen(1) here is matched by the -1 in the destructor, so the count stays balanced.
Dialog::Dialog(QWidget* parent) : QDialog(parent) {
    setSizeGripEnabled(false);
    NoteWindowOpen(1);
}

Dialog::~Dialog() { NoteWindowOpen(-1); }

// Searches all descendants and returns the first match, so a number must be unique within the
// dialog. Null when no control has it.
QWidget* Dialog::control(int id) const {
    const auto children = findChildren<QWidget*>();
    for (QWidget* w : children) {
        if (controlId(w) == id) return w;
    }
    return nullptr;
}

void Dialog::setControlId(QWidget* w, int id) {
    w->setProperty(kIdProperty, id);
}

int Dialog::controlId(const QWidget* w) {
    const QVariant v = w->property(kIdProperty);
    // Controls added with id 0 have no property and answer -1.
    return v.isValid() ? v.toInt() : -1;
}

void Dialog::command(int) {}

void Dialog::commandFrom(QWidget* source, int id) {
    if (TakesCommandNow(source)) command(id);
}

void Dialog::routeClicks(QAbstractButton* b, int id) {
    connect(b, &QAbstractButton::clicked, this, [this, b, id] { commandFrom(b, id); });
}

// The command runs from the event loop after the present handler has returned. With this as the
// context object, a call still waiting is dropped when the dialog is destroyed.
void Dialog::postCommand(int id) {
    QMetaObject::invokeMethod(this, [this, id] { command(id); }, Qt::QueuedConnection);
}

QSize Dialog::baseUnits() const {
    // Average width of the 52 letters, rounded, and the font's height: what the dialog manager
    // measures for a dialog font.
    const QFontMetrics fm(font());
    const int letters = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Rounds the average to the nearest pixel in integers: a total of 390 gives 390 / 26 = 15,
    // then 16 / 2 = 8 for an average of 7.5.
    return QSize((letters / 26 + 1) / 2, fm.height());
}

QPoint Dialog::dluPoint(int x, int y) const {
    const QSize b = baseUnits();
    // A horizontal unit is a quarter of the base width, a vertical one an eighth of the height;
    // adding half the divisor rounds. With a base of 7 by 15, (6, 9) gives 44 / 4 = 11 and 139 / 8
    // = 17.
    return QPoint((x * b.width() + 2) / 4, (y * b.height() + 4) / 8);
}

QRect Dialog::dluRect(int x, int y, int w, int h) const {
    const QPoint tl = dluPoint(x, y);
    // The size is rounded on its own, so controls of equal units have equal pixels wherever they
    // stand.
    const QPoint sz = dluPoint(w, h);
    return QRect(tl, QSize(sz.x(), sz.y()));
}

void Dialog::placeDlu(QWidget* w, int x, int y, int cx, int cy) const {
    w->setGeometry(dluRect(x, y, cx, cy));
}

void Dialog::setFixedSizeDlu(int cx, int cy) {
    const QPoint sz = dluPoint(cx, cy);
    setFixedSize(sz.x(), sz.y());
}

void Dialog::addControl(QWidget* w, int id, int x, int y, int cx, int cy) {
    // A control that already has a parent keeps it, and its position is then relative to that
    // parent.
    if (w->parentWidget() == nullptr) w->setParent(this);
    if (id > 0) setControlId(w, id);
    placeDlu(w, x, y, cx, cy);
}

QPushButton* Dialog::addButton(int id, const QString& text, int x, int y, int cx, int cy) {
    auto* b = new QPushButton(text, this);
    b->setAutoDefault(false);  // Enter is command 1, whichever button has the focus
    addControl(b, id, x, y, cx, cy);
    routeClicks(b, id);
    return b;
}

QRadioButton* Dialog::addRadio(int id, const QString& text, int x, int y, int cx, int cy) {
    auto* b = new QRadioButton(text, this);
    addControl(b, id, x, y, cx, cy);
    routeClicks(b, id);
    return b;
}

QCheckBox* Dialog::addCheck(int id, const QString& text, int x, int y, int cx, int cy) {
    auto* b = new QCheckBox(text, this);
    addControl(b, id, x, y, cx, cy);
    routeClicks(b, id);
    return b;
}

QGroupBox* Dialog::addGroup(const QString& title, int x, int y, int cx, int cy) {
    auto* g = new QGroupBox(title, this);
    addControl(g, 0, x, y, cx, cy);
    g->lower();  // a frame behind the controls it surrounds
    return g;
}

QLabel* Dialog::addLabel(int id, const QString& text, int x, int y, int cx, int cy) {
    auto* l = new QLabel(text, this);
    // Without this, Qt would guess the format and could render text that looks like markup.
    l->setTextFormat(Qt::PlainText);
    addControl(l, id, x, y, cx, cy);
    return l;
}

QLineEdit* Dialog::addEdit(int id, int x, int y, int cx, int cy, bool readOnly) {
    auto* e = new QLineEdit(this);
    e->setReadOnly(readOnly);
    addControl(e, id, x, y, cx, cy);
    return e;
}

LineList* Dialog::addList(int id, int x, int y, int cx, int cy) {
    auto* l = new LineList(this);
    addControl(l, id, x, y, cx, cy);
    connect(l, &LineList::doubleClicked, this, [this, l, id] { commandFrom(l, id); });
    return l;
}

void Dialog::reject() {
    // QDialog's own reject would close the window at once; here the derived dialog's Cancel
    // command decides.
    command(IdCancel);
}

void Dialog::keyPressEvent(QKeyEvent* e) {
    // The keypad's Enter carries KeypadModifier, which must not count as a modifier. Shift+Enter
    // and the like go on to QDialog.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier) {
        switch (e->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                command(IdOk);
                return;
            case Qt::Key_Escape:
                command(IdCancel);
                return;
            default:
                break;
        }
    }
    QDialog::keyPressEvent(e);
}

void Dialog::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    runFirstPaint();
}

void Dialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A window that the platform never paints (minimised at once, say) still gets its start.
    QTimer::singleShot(250, this, [this] { runFirstPaint(); });
}

void Dialog::closeEvent(QCloseEvent* e) {
    // Ignoring the event keeps Qt from closing the window; closeBox decides what happens.
    e->ignore();
    if (isVisible()) closeBox();
}

void Dialog::runFirstPaint() {
    if (firstPaintDone_) return;
    // Set before the call, so that a repaint during firstPaint can't start it a second time.
    firstPaintDone_ = true;
    firstPaint();
}

// The search starts at w itself, so a Dialog is its own answer; null when no ancestor is one.
Dialog* dialogOf(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* d = qobject_cast<Dialog*>(p)) return d;
    }
    return nullptr;
}

}  // namespace ui
