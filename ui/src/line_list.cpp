/*
 * Implements a list widget whose rows are single strings, with optional collated order,
 * wrap-around search, replaceable painting and a multi-column layout. LineList reads the rows
 * straight from its LineModel but changes them through the model's insert, remove and reset, whose
 * notifications keep view and selection in step. For painting, LineDelegate packs a row into a
 * LineDrawItem and passes it to the installed draw function or to the plain one. Line height,
 * column width and extent live in the list and reach the layout through the delegate's size hint,
 * so a change to them needs a new layout.
 */
#include "ui/line_list.h"

#include "core/list_lines.h"
#include "ui/byte_text.h"
#include "ui/dialog.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace ui {

class LineModel : public QAbstractListModel {
public:
    struct Entry {
        QString text;
        qintptr data = 0;
    };

    explicit LineModel(LineList* list) : QAbstractListModel(list), list_(list) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // A valid parent is a row, and rows have no children in a flat list.
        return parent.isValid() ? 0 : static_cast<int>(entries.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const Entry& e = entries[static_cast<std::size_t>(index.row())];
        switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
                // The display role gives the readable form too, so code that needs the stored text
                // with its separators must ask for TextRole.
                return list_->accessibleText(e.text);
            case LineList::TextRole:
                return e.text;
            case LineList::DataRole:
                return QVariant::fromValue<qlonglong>(e.data);
            default:
                return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }

    // Takes any row from 0 to the current size, the last meaning append. The range is not checked
    // here, and the vector may change only between the begin and end calls.
    void insert(int row, const QString& text, qintptr data) {
        beginInsertRows(QModelIndex(), row, row);
        entries.insert(entries.begin() + row, Entry{text, data});
        endInsertRows();
    }

    void remove(int row) {
        beginRemoveRows(QModelIndex(), row, row);
        entries.erase(entries.begin() + row);
        endRemoveRows();
    }

    // A reset makes the view drop its selection and current row, and leaves every new row with
    // data 0.
    void reset(const QStringList& lines) {
        beginResetModel();
        entries.clear();
        entries.reserve(static_cast<std::size_t>(lines.size()));
        for (const QString& s : lines) entries.push_back(Entry{s, 0});
        endResetModel();
    }

    std::vector<Entry> entries;

private:
    LineList* list_;
};

class LineDelegate : public QStyledItemDelegate {
public:
    explicit LineDelegate(LineList* list) : QStyledItemDelegate(list), list_(list) {}

    // In column mode each cell has the fixed width. Otherwise a row fills the view or the extent,
    // whichever is wider: a 300 pixel view with extent 500 gives 500.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        if (list_->columnWidth_ > 0) return QSize(list_->columnWidth_, list_->lineHeight_);
        const int width = option.rect.width() > 0 ? option.rect.width() : list_->clientWidth();
        return QSize(std::max(width, list_->extent_), list_->lineHeight_);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        LineDrawItem item;
        item.list = list_;
        item.index = index.row();
        item.rect = option.rect;
        item.selected = option.state & QStyle::State_Selected;
        // The view can mark a row as focused on its own account; the list must also hold the
        // keyboard focus for the mark to be drawn.
        item.focus = (option.state & QStyle::State_HasFocus) && list_->hasFocus();
        item.disabled = !(option.state & QStyle::State_Enabled);
        item.text = index.data(LineList::TextRole).toString();
        painter->save();
        painter->setFont(list_->font());
        // Keeps a draw function from painting long text over neighbouring cells. The save and
        // restore around it let that function change pen and font freely.
        painter->setClipRect(option.rect);
        if (list_->draw_)
            list_->draw_(*painter, item);
        else
            drawPlainLine(*painter, item);
        painter->restore();
    }

private:
    LineList* list_;
};

LineList::LineList(QWidget* parent)
    : QListView(parent), model_(new LineModel(this)), lineHeight_(fontMetrics().height()) {
    setModel(model_);
    setItemDelegate(new LineDelegate(this));
    // The view asks for one size and uses it for all rows, which is valid because the size hint
    // does not depend on the row.
    setUniformItemSizes(true);
    // Scrolling by item makes the scroll bar's value a row number in the single-column layout,
    // which topLine and setTopLine build on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideNone);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setMouseTracking(false);
}

LineList::~LineList() = default;

void LineList::setSelectable(bool on) {
    setSelectionMode(on ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
}

void LineList::setDrawFunction(LineDrawFunction f) {
    draw_ = std::move(f);
    viewport()->update();
}

void LineList::setAccessibleTextFunction(LineAccessibleText f) {
    accessible_ = std::move(f);
}

QString LineList::accessibleText(const QString& text) const {
    if (accessible_) return accessible_(text);
    QString s = text;
    // Without an installed function, control characters such as the tabs between fields become
    // spaces.
    for (QChar& c : s) {
        if (c.unicode() < 32) c = QLatin1Char(' ');
    }
    return s;
}

void LineList::setGreyed(bool on) {
    if (greyed_ == on) return;
    greyed_ = on;
    viewport()->update();
}

int LineList::count() const {
    return model_->rowCount();
}

QString LineList::text(int i) const {
    if (i < 0 || i >= count()) return {};
    return model_->entries[static_cast<std::size_t>(i)].text;
}

QStringList LineList::lines() const {
    QStringList out;
    out.reserve(count());
    for (const auto& e : model_->entries) out << e.text;
    return out;
}

// Keeps the order given, also in a sorted list. The binary search in addLine needs collated rows,
// so a sorted list must be given its lines in that order.
void LineList::setLines(const QStringList& lines) {
    model_->reset(lines);
}

qintptr LineList::lineData(int i) const {
    if (i < 0 || i >= count()) return 0;
    return model_->entries[static_cast<std::size_t>(i)].data;
}

int LineList::addLine(const QString& text, qintptr data) {
    int row = count();
    if (sorted_) {
        // Collated on the bytes the line stands for.
        const std::string key = ToBytes(text);
        // This is a view into key, which must stay alive until the search is done.
        const std::string_view k(key);
        const auto& e = model_->entries;
        // upper_bound puts a line after those that collate equal to it: adding a second copy of
        // the last of three sorted rows returns row 3.
        const auto it = std::upper_bound(e.begin(), e.end(), k,
                                         [](std::string_view a, const LineModel::Entry& b) {
                                             return core::CollateLess(a, ToBytes(b.text));
                                         });
        row = static_cast<int>(it - e.begin());
    }
    model_->insert(row, text, data);
    return row;
}

void LineList::removeLine(int i) {
    if (i >= 0 && i < count()) model_->remove(i);
}

void LineList::clearLines() {
    model_->reset({});
}

namespace {
int findLine(const LineList& l, const QString& s, int start, bool exact) {
    const int n = l.count();
    for (int k = 1; k <= n; ++k) {
        // Begins at the row after start, wraps round and tests start itself last. With three rows,
        // start -1 tests 0, 1, 2 and start 1 tests 2, 0, 1. An empty list never enters the loop,
        // so there is no division by zero.
        const int i = (start + k + n) % n;
        const QString t = l.text(i);
        const bool hit = exact ? t.compare(s, Qt::CaseInsensitive) == 0
                               : t.startsWith(s, Qt::CaseInsensitive);
        if (hit) return i;
    }
    return -1;
}
}  // namespace

int LineList::findPrefix(const QString& prefix, int start) const {
    // A start outside the list counts as -1, so the search then begins at row 0.
    return findLine(*this, prefix, start < -1 || start >= count() ? -1 : start, false);
}

int LineList::findExact(const QString& text, int start) const {
    return findLine(*this, text, start < -1 || start >= count() ? -1 : start, true);
}

int LineList::selectedLine() const {
    const QModelIndexList sel = selectionModel()->selectedRows();
    return sel.isEmpty() ? -1 : sel.first().row();
}

// An index outside the list clears the selection, so -1 can be passed to select nothing.
void LineList::setSelectedLine(int i) {
    if (i < 0 || i >= count()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex idx = model_->index(i);
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
    scrollTo(idx);
}

int LineList::currentLine() const {
    const QModelIndex c = currentIndex();
    return c.isValid() ? c.row() : -1;
}

void LineList::setCurrentLine(int i) {
    if (i < 0 || i >= count()) return;
    const QModelIndex idx = model_->index(i);
    // A list that is not selectable still moves its current row, but must not gain a selection
    // from it.
    const auto how = selectionMode() == QAbstractItemView::NoSelection
                         ? QItemSelectionModel::NoUpdate
                         : QItemSelectionModel::ClearAndSelect;
    selectionModel()->setCurrentIndex(idx, how);
    scrollTo(idx);
}

int LineList::topLine() const {
    // Layout is delayed after rows change, and until it has run the scroll bar still holds the old
    // state. This makes the call costly when repeated after every added line.
    const_cast<LineList*>(this)->executeDelayedItemsLayout();
    return verticalScrollBar()->value();
}

void LineList::setTopLine(int i) {
    executeDelayedItemsLayout();
    // The scroll bar clamps its value to its range, so the range must be brought up to date before
    // the value is set.
    updateGeometries();
    verticalScrollBar()->setValue(i);
}

void LineList::setLineHeight(int h) {
    if (h <= 0 || h == lineHeight_) return;
    lineHeight_ = h;
    doItemsLayout();
    viewport()->update();
}

// With a width above 0 the rows run down one column and go on in the next, so scrolling turns
// horizontal. A width of 0 goes back to a single column. Either way both scroll bar policies are
// replaced, including one set by the caller.
void LineList::setColumnWidth(int w) {
    if (w < 0 || w == columnWidth_) return;
    columnWidth_ = w;
    const bool columns = w > 0;
    setFlow(QListView::TopToBottom);
    setWrapping(columns);
    setHorizontalScrollBarPolicy(columns ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(columns ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    doItemsLayout();
    viewport()->update();
}

void LineList::setHorizontalExtent(int pixels) {
    extent_ = std::max(pixels, 0);
    setHorizontalScrollBarPolicy(extent_ > contentsRect().width() ? Qt::ScrollBarAlwaysOn
                                                                  : Qt::ScrollBarAlwaysOff);
    // Rows wider than the view need steps in pixels, since a step of a whole item would skip the
    // part in between.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    doItemsLayout();
    viewport()->update();
}

int LineList::clientHeight() const {
    int h = contentsRect().height();
    // Goes by the policy and the size hint, so the result is right before the bar has been laid
    // out. A bar shown as needed is not subtracted.
    if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) h -= horizontalScrollBar()->sizeHint().height();
    return h;
}

int LineList::clientWidth() const {
    int w = contentsRect().width();
    // Goes by what is visible now, so the width changes when the vertical bar comes or goes.
    if (verticalScrollBar()->isVisible()) w -= verticalScrollBar()->width();
    return w;
}

int LineList::visibleLines() const {
    // Counts whole lines: a height of 105 with lines of 20 gives 5.
    return lineHeight_ > 0 ? clientHeight() / lineHeight_ : 0;
}

void LineList::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Delete) {
        // The command is posted to the dialog rather than run here, and the key then still gets
        // the view's normal handling.
        if (Dialog* d = dialogOf(parentWidget())) d->postCommand(kDeleteKeyCommand);
        QListView::keyPressEvent(e);
        return;
    }
    const QString t = e->text();
    const bool command = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!command && !t.isEmpty() && t.at(0).isPrint()) {
        // Accepting the key also keeps it from going on to the parent. Space counts as printable
        // and is swallowed too, while combinations with Ctrl, Alt or Meta reach the view.
        e->accept();  // no search by typing
        return;
    }
    QListView::keyPressEvent(e);
}

LineColours lineColours(const LineDrawItem& item, bool showSelection) {
    // Colours come from the active group whatever the window's state, so a selected row looks the
    // same when the window is not active.
    const QPalette& pal = item.list->palette();
    if (showSelection && item.selected)
        return {pal.color(QPalette::Active, QPalette::Highlight),
                pal.color(QPalette::Active, QPalette::HighlightedText)};
    return {pal.color(QPalette::Active, QPalette::Base), pal.color(QPalette::Active, QPalette::Text)};
}

void drawFocusMark(QPainter& p, const LineDrawItem& item) {
    if (item.focus) drawFocusRect(p, item.rect, lineColours(item).text);
}

void drawPlainLine(QPainter& p, const LineDrawItem& item) {
    const LineColours c = lineColours(item);
    p.fillRect(item.rect, c.background);
    p.setPen(item.list->isGreyed() ? greyTextColour(item.list) : c.text);
    // Draws the readable form, so separators in the stored text do not show up as control
    // characters.
    drawLineText(p, item.rect.adjusted(2, 0, 0, 0), item.list->accessibleText(item.text));
    drawFocusMark(p, item);
}

}  // namespace ui
