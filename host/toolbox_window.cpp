#include "toolbox_window.h"

#include "toolbox_plugin.h"
#include "toolbox_reader.h"
#include "ui/line_call.h"
#include "ui/line_list.h"
#include "ui/message_box.h"
#include "ui/paint_helpers.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

namespace host {

namespace {

void drawModelLine(QPainter& p, const ui::LineDrawItem& item) {
    const ui::LineColours c = ui::lineColours(item);
    p.fillRect(item.rect, c.background);
    p.setPen(c.text);
    ui::drawLineText(p, item.rect.adjusted(2, 0, 0, 0), item.text);
    ui::drawFocusMark(p, item);
}

// Hides or shows a window without the dialog's own handling: hiding a dialog would end the
// exec() it is running in, and these windows are hidden only while another one runs on top.
void setShown(QWidget* w, bool on) {
    if (w) w->QWidget::setVisible(on);
}

}  // namespace

void drawPluginCell(QPainter& p, const ui::LineDrawItem& item) {
    // A selected cell is marked by its focus rectangle only.
    ui::LineDrawItem plain = item;
    plain.selected = false;
    const ui::LineColours c = ui::lineColours(plain);
    const QRect r = item.rect;
    p.fillRect(r, c.background);
    if (item.index < 0) return;

    QImage icon;
    QString description;
    {
        LoadedLibrary lib(item.text);
        if (lib.loaded()) {
            icon = lib.icon();
            description = Description(lib.text(toolbox::kTextModels, toolbox::kModelsRead));
        }
    }
    if (!icon.isNull())
        p.drawImage(QRect(r.left() + 24, r.top() + 8, 32, 32), icon);

    const QRect textArea(r.left() + 2, r.top() + 40, 76, 40);
    p.fillRect(QRect(r.left(), r.top() + 40, r.width(), r.height() - 40), c.background);
    p.setPen(c.text);
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    p.drawText(textArea, flags, description);
    if (item.focus) {
        // Around the text as drawn, one pixel wider on each side while that stays in the cell.
        QRect extent = p.boundingRect(textArea, flags, description);
        extent.adjust(-1, 0, 1, 0);
        extent = extent.intersected(r);
        ui::drawFocusRect(p, extent, c.text);
    }
}

ToolBoxWindow::ToolBoxWindow(QWidget* mainWindow, TarvexContext* link, core::LocationRecord* location,
                             const QString& folder)
    : ui::Dialog(nullptr), mainWindow_(mainWindow), link_(link), location_(location), folder_(folder) {
    setObjectName(QStringLiteral("TOOLBOX"));
    // Resized and minimised, never maximised.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("ToolBox"));

    auto* models = new ui::LineList(this);
    setControlId(models, kIdModelList);
    models->setSorted(true);
    models->setDrawFunction(drawModelLine);
    models->setLineHeight(kModelLineHeight);
    models->setAccessibleName(QStringLiteral("Models"));

    auto* plugins = new ui::LineList(this);
    setControlId(plugins, kIdPluginList);
    plugins->setSorted(true);
    plugins->setDrawFunction(drawPluginCell);
    plugins->setLineHeight(kPluginCellSize);
    plugins->setColumnWidth(kPluginCellSize);
    // The cells were laid out for a dialog font that puts three lines of description in their
    // 40-pixel text area; a larger platform font would cut the third line off.
    QFont cellFont = plugins->font();
    while (QFontMetrics(cellFont).lineSpacing() * 3 > 40 && cellFont.pixelSize() != 8) {
        const int px = cellFont.pixelSize() > 0 ? cellFont.pixelSize() : QFontMetrics(cellFont).height();
        cellFont.setPixelSize(px - 1);
    }
    plugins->setFont(cellFont);
    plugins->setAccessibleName(QStringLiteral("Plug-ins"));
    // What a screen reader says for a cell: the plug-in's file name.
    plugins->setAccessibleTextFunction([](const QString& path) { return path.section(QLatin1Char('/'), -1); });
    connect(plugins, &ui::LineList::doubleClicked, this, [this, plugins] {
        if (ui::TakesCommandNow(plugins)) startPlugin();
    });

    // Smallest client size: the model list plus one cell across, one cell plus a scroll bar down.
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    setMinimumSize(kModelListWidth + kPluginCellSize, scroll + kPluginCellSize);

    if (mainWindow_) {
        resize(mainWindow_->size());
        move(mainWindow_->pos());
    }
    layoutLists();
    discover();

    connect(models->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { modelSelected(); });
    models->setSelectedLine(0);
    modelSelected();  // as if the operator had chosen it (no-op when the selection just ran it)
}

ui::LineList* ToolBoxWindow::modelList() const { return controlAs<ui::LineList>(kIdModelList); }
ui::LineList* ToolBoxWindow::pluginList() const { return controlAs<ui::LineList>(kIdPluginList); }

void ToolBoxWindow::layoutLists() {
    const int h = height();
    modelList()->setGeometry(0, 0, kModelListWidth, h);
    pluginList()->setGeometry(kModelListWidth, 0, std::max(0, width() - kModelListWidth), h);
}

void ToolBoxWindow::resizeEvent(QResizeEvent* e) {
    ui::Dialog::resizeEvent(e);
    layoutLists();
}

void ToolBoxWindow::discover() {
    ui::LineList* models = modelList();
    for (const QString& path : CandidatePaths(folder_)) {
        const PluginCandidate c = ReadCandidate(path);
        if (!c.isPlugin) continue;
        for (const QString& name : c.models) {
            // An entry that begins with the name already serves it ("KV45" when "KV450" is there).
            if (models->findPrefix(name) < 0) models->addLine(name);
        }
    }
}

void ToolBoxWindow::modelSelected() {
    const int i = modelList()->selectedLine();
    if (i == shownModel_) return;
    shownModel_ = i;
    ui::LineList* plugins = pluginList();
    plugins->clearLines();
    if (i >= 0) {
        ++scans_;
        const QString model = modelList()->text(i);
        for (const QString& path : CandidatePaths(folder_)) {
            const PluginCandidate c = ReadCandidate(path);
            if (c.isPlugin && c.models.contains(model, Qt::CaseSensitive)) plugins->addLine(path);
        }
    }
    plugins->setSelectedLine(-1);
}

void ToolBoxWindow::startPlugin() {
    const int i = pluginList()->selectedLine();
    if (i < 0) return;
    const QString path = pluginList()->text(i);
    LoadedLibrary lib(path);
    if (!lib.loaded()) {
        ui::MessageBox(this, QStringLiteral("Load"), QStringLiteral("Error"), ui::Buttons::Ok,
                       ui::Icon::Error);
        return;
    }
    const auto entry = reinterpret_cast<toolbox::EntryFunction>(lib.resolve(toolbox::kEntryFunction));
    if (!entry) return;
    setShown(this, false);
    const QString failed = CallPlugin([&] { entry(mainWindow_, link_, location_, 0); });
    setShown(this, true);
    raise();
    activateWindow();
    // The host goes on: the plug-in's failure is told in the style of a failed load.
    if (!failed.isEmpty())
        ui::MessageBox(this, QStringLiteral("ToolBox\n\n%1: %2").arg(QFileInfo(path).fileName(), failed),
                       QStringLiteral("Error"), ui::Buttons::Ok, ui::Icon::Error);
}

void ToolBoxWindow::command(int id) {
    switch (id) {
        case ui::IdOk:  // Enter
            startPlugin();
            return;
        default:
            return;  // Escape and the rest: the window stays
    }
}

void ToolBoxWindow::closeBox() {
    if (isMinimized()) showNormal();
    // The main window comes back where the operator last had this one, in its own size.
    if (mainWindow_) mainWindow_->move(pos());
    endDialog(0);
}

}  // namespace host
