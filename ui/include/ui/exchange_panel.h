// The "Exchange" panel of a window: the terminal list (1004) and the local list (1005) side by
// side, their toggles (1002, 1003), the arrows (1006, 1007) and the Refresh and Delete buttons
// (1008 to 1011). It records the lists' normal geometry, widens one list over the whole panel
// and back, and draws both lists with the columns the wide view asks for. The host's main
// window and the portable plug-in's Tool Box window each keep one.
#pragma once

#include "ui/export.h"

#include <QObject>
#include <QRect>

namespace ui {

class Dialog;
class LineList;

class TARVEX_UI_API ExchangePanel : public QObject {
    Q_OBJECT
public:
    enum : int {
        IdDirectory = 1000, IdChoose = 1001, IdTerminalToggle = 1002, IdLocalToggle = 1003,
        IdTerminalList = 1004, IdLocalList = 1005, IdUpload = 1006, IdDownload = 1007,
        IdTerminalRefresh = 1008, IdTerminalDelete = 1009, IdLocalRefresh = 1010,
        IdLocalDelete = 1011,
    };

    explicit ExchangePanel(Dialog* window);

    // The panel of window, made (and its geometry recorded) on first use.
    static ExchangePanel* of(Dialog* window);

    // Takes the lists' rectangles (window coordinates), the panel rectangle and the column
    // width; call once, after the lists' line heights were fitted. Installs the line drawing.
    void recordGeometry();

    // Command 1002 or 1003: widens that list while both lists are shown, restores it otherwise.
    void toggle(int toggleId);
    // Back to the normal layout (connect, disconnect).
    void resetWideView();
    bool isWidened() const { return widened_; }

    LineList* terminalList() const;
    LineList* localList() const;
    int columnWidth() const { return columnWidth_; }
    QRect terminalRect() const { return terminalRect_; }
    QRect localRect() const { return localRect_; }
    QRect panelRect() const { return panelRect_; }

private:
    void setShown(int id, bool shown);
    void repaintLists();

    Dialog* window_;
    QRect terminalRect_, localRect_, panelRect_;
    int columnWidth_ = 0;
    bool widened_ = false;
};

}  // namespace ui
