// Dialog base: every window of the system is one of these, run modally with exec().
//
// - Controls carry their numeric id as the dynamic property "controlId"; control(id) finds one.
// - Everything a window is told arrives in one virtual command(int id): button clicks (the
//   button's id), list double-clicks (the list's id), Enter (1), Escape (2), the close box (2,
//   see closeBox()),
//   and commands posted with postCommand(id), which runs after the current event is done.
// - firstPaint() runs once, at the dialog's first paint: long work posts its first step from
//   there, so the dialog is on screen before the first link call.
// - Geometry is given in dialog units and converted with the dialog font's base units
//   (x * average character width / 4, y * character height / 8).
// - exec() returns the number given to endDialog(): 1 OK, 2 Cancel, or a window's own numbers.
#pragma once

#include "ui/export.h"

#include <QDialog>

class QAbstractButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QCheckBox;

namespace ui {

class LineList;

// Result and command numbers every dialog shares.
inline constexpr int IdOk = 1;
inline constexpr int IdCancel = 2;
inline constexpr int IdYes = 6;
inline constexpr int IdNo = 7;

class TARVEX_UI_API Dialog : public QDialog {
    Q_OBJECT
public:
    explicit Dialog(QWidget* parent = nullptr);
    ~Dialog() override;

    // The child control with this id, or nullptr.
    QWidget* control(int id) const;
    template <class T>
    T* controlAs(int id) const { return qobject_cast<T*>(control(id)); }

    static void setControlId(QWidget* w, int id);
    static int controlId(const QWidget* w);  // -1 when the widget has none

    // The one entry for every command of this window. The base does nothing.
    virtual void command(int id);
    // command(id) for a control's click, a list's double-click and the like, unless the control
    // takes no command now (a line call in progress, a modal window over it): such a command,
    // whether it came from the mouse, a key or an accessibility action, is dropped.
    void commandFrom(QWidget* source, int id);
    // Routes b's clicks to commandFrom(b, id).
    void routeClicks(QAbstractButton* b, int id);
    // Queues command(id) behind the events already waiting.
    void postCommand(int id);
    // Ends exec() with this result.
    void endDialog(int result) { QDialog::done(result); }

    // Dialog units.
    QSize baseUnits() const;
    QRect dluRect(int x, int y, int w, int h) const;
    QPoint dluPoint(int x, int y) const;
    void placeDlu(QWidget* w, int x, int y, int cx, int cy) const;
    void setFixedSizeDlu(int cx, int cy);

    // Controls placed in dialog units, given their id (0: none), routed to command().
    QPushButton* addButton(int id, const QString& text, int x, int y, int cx, int cy);
    QRadioButton* addRadio(int id, const QString& text, int x, int y, int cx, int cy);
    QCheckBox* addCheck(int id, const QString& text, int x, int y, int cx, int cy);
    QGroupBox* addGroup(const QString& title, int x, int y, int cx, int cy);
    QLabel* addLabel(int id, const QString& text, int x, int y, int cx, int cy);
    QLineEdit* addEdit(int id, int x, int y, int cx, int cy, bool readOnly = false);
    LineList* addList(int id, int x, int y, int cx, int cy);
    // Gives a control made elsewhere its id and its place.
    void addControl(QWidget* w, int id, int x, int y, int cx, int cy);

    // Escape arrives as command(2); a window that should close on it says so in its command().
    void reject() override;

protected:
    // Runs once, from the first paint: post the first step from here rather than work inline.
    virtual void firstPaint() {}
    // The frame's close box. The base sends command(2), as Escape does; a window whose close
    // box differs from Escape overrides this. The window stays open unless it ends itself.
    virtual void closeBox() { command(IdCancel); }

    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void runFirstPaint();
    bool firstPaintDone_ = false;
};

// The nearest Dialog that holds w (w itself included), or nullptr.
TARVEX_UI_API Dialog* dialogOf(QWidget* w);

}  // namespace ui
