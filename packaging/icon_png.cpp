// tarvex-icon-png DIR: writes the program's icon as DIR/16x16/tarvex.png ... DIR/48x48/tarvex.png
// for the desktop's icon theme. It is the drawing the windows carry (host::ProgramIcon), so the
// menu and the window frame show the same picture.
#include "pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: tarvex-icon-png DIR\n", stderr);
        return 2;
    }
    const QIcon icon = host::ProgramIcon();
    for (int size : {16, 32, 48}) {
        const QString folder = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/%1x%1").arg(size);
        const QPixmap pm = icon.pixmap(size, size);
        if (!QDir().mkpath(folder) || pm.size() != QSize(size, size) ||
            !pm.save(folder + QStringLiteral("/tarvex.png"), "PNG")) {
            std::fprintf(stderr, "tarvex-icon-png: cannot write the %dx%d icon into %s\n", size, size, argv[1]);
            return 1;
        }
    }
    return 0;
}
