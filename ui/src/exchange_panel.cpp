/*
 * Lets either of two lists take over the whole panel and puts both back. The first call of of()
 * for a window creates the panel object, which stores the lists' normal rectangles and installs
 * their draw functions. toggle and resetWideView then move the lists between those rectangles and
 * the joint one, and set the flag that the draw functions read at paint time. The first of() must
 * therefore come while the lists have their normal layout.
 */
#include "ui/exchange_panel.h"

#include "ui/dialog.h"
#include "ui/exchange_lines.h"
#include "ui/line_list.h"

#include <QAbstractButton>

namespace ui {

namespace {

// What widening one list hides: the arrows, the other side's buttons, the other toggle and list.
struct Side {
    int toggle, list, otherToggle, otherList, otherRefresh, otherDelete;
};
constexpr Side kTerminalSide{ExchangePanel::IdTerminalToggle, ExchangePanel::IdTerminalList,
                             ExchangePanel::IdLocalToggle,    ExchangePanel::IdLocalList,
                             ExchangePanel::IdLocalRefresh,   ExchangePanel::IdLocalDelete};
constexpr Side kLocalSide{ExchangePanel::IdLocalToggle,       ExchangePanel::IdLocalList,
                          ExchangePanel::IdTerminalToggle,    ExchangePanel::IdTerminalList,
                          ExchangePanel::IdTerminalRefresh,   ExchangePanel::IdTerminalDelete};

void SetCaption(Dialog* window, int id, const char* caption) {
    if (auto* b = qobject_cast<QAbstractButton*>(window->control(id))) {
        b->setText(QString::fromLatin1(caption));
        b->update();
    }
}

}  // namespace

ExchangePanel::ExchangePanel(Dialog* window) : QObject(window), window_(window) {}

// The panel is a direct child of the window, which owns it and serves as the place to find it
// again. Geometry is recorded at creation and not on later calls.
ExchangePanel* ExchangePanel::of(Dialog* window) {
    if (window == nullptr) return nullptr;
    if (auto* panel = window->findChild<ExchangePanel*>(QString(), Qt::FindDirectChildrenOnly))
        return panel;
    auto* panel = new ExchangePanel(window);
    panel->recordGeometry();
    return panel;
}

LineList* ExchangePanel::terminalList() const { return window_->controlAs<LineList>(IdTerminalList); }
LineList* ExchangePanel::localList() const { return window_->controlAs<LineList>(IdLocalList); }

void ExchangePanel::recordGeometry() {
    LineList* terminal = terminalList();
    LineList* local = localList();
    if (!terminal || !local) return;
    terminalRect_ = terminal->geometry();
    localRect_ = local->geometry();
    // The terminal list supplies the top left corner and the local list the bottom right. Lists of
    // 100 by 200 at (10, 20) and (150, 20) give a joint rectangle 240 wide and 200 high.
    panelRect_ = QRect(terminalRect_.topLeft(), localRect_.bottomRight());
    // Kept from the normal layout, so the name column does not grow when the list is widened and
    // the space gained goes to the other columns.
    columnWidth_ = terminal->clientWidth();
    terminal->setDrawFunction([this](QPainter& p, const LineDrawItem& item) {
        DrawTerminalLine(p, item, ExchangeColumns(columnWidth_, widened_));
    });
    terminal->setAccessibleTextFunction(TerminalLineAccessibleText);
    local->setDrawFunction([this](QPainter& p, const LineDrawItem& item) {
        DrawLocalLine(p, item, columnWidth_, widened_);
    });
}

void ExchangePanel::setShown(int id, bool shown) {
    if (QWidget* w = window_->control(id)) w->setVisible(shown);
}

void ExchangePanel::repaintLists() {
    if (auto* t = terminalList()) t->viewport()->update();
    if (auto* l = localList()) l->viewport()->update();
}

void ExchangePanel::toggle(int toggleId) {
    const Side& side = toggleId == IdTerminalToggle ? kTerminalSide : kLocalSide;
    const QWidget* upload = window_->control(IdUpload);
    // The upload button's own hidden flag serves as the state. isHidden is used because isVisible
    // would also be false while the window itself is not shown.
    const bool bothShown = upload && !upload->isHidden();
    if (bothShown) {
        for (int id : {int(IdUpload), int(IdDownload), side.otherRefresh, side.otherDelete,
                       side.otherToggle, side.otherList})
            setShown(id, false);
        SetCaption(window_, side.toggle, "S");
        if (QWidget* list = window_->control(side.list)) list->setGeometry(panelRect_);
        widened_ = true;
    } else {
        SetCaption(window_, side.toggle, "M");
        // The list shrinks before the others are shown, so they do not appear while it still
        // covers their place.
        if (QWidget* list = window_->control(side.list))
            list->setGeometry(side.list == IdTerminalList ? terminalRect_ : localRect_);
        for (int id : {int(IdUpload), int(IdDownload), side.otherRefresh, side.otherDelete,
                       side.otherToggle, side.otherList})
            setShown(id, true);
        widened_ = false;
    }
    repaintLists();
}

// Works from either state, since it sets both sides without asking which one was widened.
void ExchangePanel::resetWideView() {
    SetCaption(window_, IdTerminalToggle, "M");
    SetCaption(window_, IdLocalToggle, "M");
    if (auto* t = terminalList()) t->setGeometry(terminalRect_);
    if (auto* l = localList()) l->setGeometry(localRect_);
    // Relies on the ids in this range being consecutive: a control given an id between these two
    // is shown here as well.
    for (int id = IdTerminalToggle; id <= IdLocalDelete; ++id) setShown(id, true);
    widened_ = false;
    repaintLists();
}

}  // namespace ui
