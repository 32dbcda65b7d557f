// tarvex-icon-png DIR: writes the program's icon as DIR/16x16/tarvex.png ... DIR/48x48/tarvex.png
// for the desktop's icon theme. It is the drawing the windows carry (host::ProgramIcon), so the
// menu and the window frame show the same picture.
// tarvex-icon-png --ico FILE: the same drawing as a Windows icon file (16, 32 and 48 pixels, each
// size a PNG image, as Windows Vista and later read them), for the program's icon resource.
#include "pictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

void PutLe(QByteArray& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(char((value >> (8 * i)) & 0xff));
}

int WriteIco(const QIcon& icon, const QString& file) {
    const std::vector<int> sizes{16, 32, 48};
    std::vector<QByteArray> images;
    for (int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        const QPixmap pm = icon.pixmap(size, size);
        if (pm.size() != QSize(size, size) || !pm.save(&buffer, "PNG")) return 1;
        images.push_back(png);
    }
    // ICONDIR, then one ICONDIRENTRY per image (a width or height of 0 means 256), then the images.
    QByteArray out;
    PutLe(out, 0, 2);
    PutLe(out, 1, 2);
    PutLe(out, uint32_t(sizes.size()), 2);
    uint32_t offset = uint32_t(6 + 16 * sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        PutLe(out, uint32_t(sizes[i] & 0xff), 1);
        PutLe(out, uint32_t(sizes[i] & 0xff), 1);
        PutLe(out, 0, 1);   // no palette
        PutLe(out, 0, 1);   // reserved
        PutLe(out, 1, 2);   // colour planes
        PutLe(out, 32, 2);  // bits per pixel
        PutLe(out, uint32_t(images[i].size()), 4);
        PutLe(out, offset, 4);
        offset += uint32_t(images[i].size());
    }
    for (const QByteArray& png : images) out.append(png);
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size()) return 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QIcon icon = host::ProgramIcon();
    if (argc == 3 && QByteArray(argv[1]) == "--ico") {
        if (WriteIco(icon, QString::fromLocal8Bit(argv[2])) != 0) {
            std::fprintf(stderr, "tarvex-icon-png: cannot write the icon file %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc != 2) {
        std::fputs("usage: tarvex-icon-png DIR | --ico FILE\n", stderr);
        return 2;
    }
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
