// The fixed-height line list: every list of the system (terminal, local, Command, History,
// Polling ...). It is a real Qt item view, so its lines, selection and current line are visible
// to assistive technology; how a line looks is a drawing function per list kind, what it says
// to a screen reader is its accessible text (the visible text).
//
// - Stores texts (and an integer of data per line); a sorted list inserts with core's
//   collation (case-insensitive, CR and TAB below printable characters).
// - Fixed line height (lineHeight(), set by FitListItemHeight); scrolls by whole lines.
// - Typed characters are swallowed (no search by typing); the Delete key posts command 2003 to
//   the window that holds the list and is then handled normally.
// - A double-click arrives as command(list id) in the holding Dialog (Dialog::addList).
#pragma once

#include "ui/export.h"

#include "ui/paint_helpers.h"

#include <QListView>

#include <functional>
#include <vector>

namespace ui {

class LineList;
class LineModel;

inline constexpr int kDeleteKeyCommand = 2003;

// What a drawing function gets for one line.
struct LineDrawItem {
    const LineList* list = nullptr;
    int index = -1;
    QRect rect;
    bool selected = false;
    bool focus = false;
    bool disabled = false;
    QString text;
};
using LineDrawFunction = std::function<void(QPainter&, const LineDrawItem&)>;
// The text a screen reader gets for a line (its visible text).
using LineAccessibleText = std::function<QString(const QString& text)>;

class TARVEX_UI_API LineList : public QListView {
    Q_OBJECT
public:
    // Roles of the model: DisplayRole is the accessible text, TextRole the stored text.
    enum Role { TextRole = Qt::UserRole + 1, DataRole };

    explicit LineList(QWidget* parent = nullptr);
    ~LineList() override;

    void setSorted(bool on) { sorted_ = on; }
    // A list without selection (the History) still has a current line.
    void setSelectable(bool on);
    void setDrawFunction(LineDrawFunction f);
    void setAccessibleTextFunction(LineAccessibleText f);
    QString accessibleText(const QString& text) const;
    // Drawn in the grey-text colour (the Command list while no location is connected).
    void setGreyed(bool on);
    bool isGreyed() const { return greyed_; }

    int count() const;
    QString text(int i) const;  // empty for an index out of range
    QStringList lines() const;
    void setLines(const QStringList& lines);  // replaces every line, kept in the given order
    qintptr lineData(int i) const;

    // Adds a line: in collation order when sorted (after its equals), else at the end.
    // Returns its index.
    int addLine(const QString& text, qintptr data = 0);
    void removeLine(int i);
    void clearLines();

    // The index of the first line, searching after index start (-1: from the top) and wrapping
    // around, that begins with prefix without regard to case (exact: equals it); -1 when none.
    int findPrefix(const QString& prefix, int start = -1) const;
    int findExact(const QString& text, int start = -1) const;

    int selectedLine() const;      // -1 when nothing is selected
    void setSelectedLine(int i);   // -1 clears the selection
    int currentLine() const;       // the line with the focus mark, -1 when none
    void setCurrentLine(int i);    // and brings it into view
    int topLine() const;
    void setTopLine(int i);

    int lineHeight() const { return lineHeight_; }
    void setLineHeight(int h);
    // Several columns of this width, filled top to bottom and scrolled sideways (0: one column
    // as wide as the list, scrolled by lines).
    void setColumnWidth(int w);
    int columnWidth() const { return columnWidth_; }
    // The width the lines may be scrolled across (0: the list's own width, no horizontal
    // scrolling). A list narrower than this shows its horizontal scroll bar.
    void setHorizontalExtent(int pixels);
    int clientHeight() const;   // height inside the frame, less a horizontal scroll bar always on
    int clientWidth() const;
    int visibleLines() const;   // whole lines that fit the client height

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyboardSearch(const QString&) override {}

private:
    friend class LineDelegate;
    LineModel* model_;
    LineDrawFunction draw_;
    LineAccessibleText accessible_;
    int lineHeight_;
    int columnWidth_ = 0;
    int extent_ = 0;
    bool sorted_ = false;
    bool greyed_ = false;
};

// The plain look: selection colours, the text on one line, a focus rectangle.
TARVEX_UI_API void drawPlainLine(QPainter& p, const LineDrawItem& item);

// Pieces the drawing functions share.
struct LineColours {
    QColor background;
    QColor text;
};
TARVEX_UI_API LineColours lineColours(const LineDrawItem& item, bool showSelection = true);
// A focus rectangle around the line when it has the focus.
TARVEX_UI_API void drawFocusMark(QPainter& p, const LineDrawItem& item);

}  // namespace ui
