// The ToolBox window, dialog 130 (window class "TOOLBOX"): the terminal models the installed
// plug-ins serve on the left, the plug-ins for the selected model on the right as 80 by 80
// cells with icon and description. Enter or a double-click on a cell starts that plug-in.
#pragma once

#include "ui/dialog.h"

#include <QString>

struct TarvexContext;
namespace core {
struct LocationRecord;
}
class QPainter;
namespace ui {
class LineList;
struct LineDrawItem;
}

namespace host {

enum ToolBoxId : int {
    kIdModelList = 3000,
    kIdPluginList = 3001,
};

inline constexpr int kModelLineHeight = 24;
inline constexpr int kPluginCellSize = 80;
inline constexpr int kModelListWidth = 120;

class ToolBoxWindow : public ui::Dialog {
    Q_OBJECT
public:
    // mainWindow: whose place the window takes and whom it moves back on closing; the
    // plug-ins get it with link and location.
    ToolBoxWindow(QWidget* mainWindow, TarvexContext* link, core::LocationRecord* location,
                  const QString& folder);

    void command(int id) override;

    ui::LineList* modelList() const;
    ui::LineList* pluginList() const;
    // How often the folder was read for a model selection (the discovery not counted).
    int scans() const { return scans_; }

    // The step run when the selection of the model list changes.
    void modelSelected();
    // Starts the plug-in selected in the plug-in list, if any.
    void startPlugin();

protected:
    void closeBox() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void discover();
    void layoutLists();

    QWidget* mainWindow_;
    TarvexContext* link_;
    core::LocationRecord* location_;
    QString folder_;
    int shownModel_ = -1;
    int scans_ = 0;
};

// Draws one plug-in cell: loads the library for the moment, icon 101 at 24,8, the description
// word-wrapped in the cell's lower half ("&&" as "&").
void drawPluginCell(QPainter& p, const ui::LineDrawItem& item);

}  // namespace host
