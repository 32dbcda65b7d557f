// Draws "Poll..." and "Polling..." (with records in its list) into build/screenshots/, and
// checks what a user sees: the controls inside the windows and whole lines in the record list.
#include "polling_fixture.h"
#include "screenshot.h"

#include <QImage>
#include <QPixmap>
#include <QScrollBar>

using tarvex::sim::Model;

namespace {

QImage Shot(QWidget& w, const char* name) {
    const QImage image = w.grab().toImage();
    image.save(testsupport::ScreenshotPath(QLatin1String(name)));
    return image;
}

// Every child control lies inside the window.
void ExpectControlsInside(QWidget* w) {
    for (QWidget* c : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!c->isVisible()) continue;
        EXPECT_TRUE(w->rect().contains(c->geometry())) << c->metaObject()->className();
    }
}

}  // namespace

TEST_F(PollingWindow, ScreenshotsOfBothWindows) {
    line.add('A', Model::KV450);
    line.add('C', Model::KV480);
    connect("AC");
    for (int i = 1; i <= 12; ++i) {
        queue(i % 3 ? 'A' : 'C', "0" + std::to_string(1000 + i) + ",20261220,0815" + std::to_string(i % 10) +
                                     ",IN ,04711\r\n");
    }
    testsupport::ModalScript script;
    script.run(Q("Poll..."), [&](QWidget* w) {
        ExpectControlsInside(w);
        const QImage image = Shot(*w, "poll-dialog.png");
        EXPECT_FALSE(image.isNull());
        Choose{std::nullopt, true, std::nullopt}(w);
    });
    script.run(Q("Polling..."), StopWhen([&](host::PollingDialog* d) {
        if (d->records()->count() < 12) return false;
        ExpectControlsInside(d);
        ui::LineList* list = d->records();
        EXPECT_EQ(list->clientHeight() % list->lineHeight(), 0);
        EXPECT_TRUE(list->horizontalScrollBar()->isVisible());
        EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
        Shot(*d, "polling-dialog.png");
        return true;
    }));
    ASSERT_TRUE(poll(script));
}
