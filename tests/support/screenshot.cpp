/*
 * Builds paths for saved drawings below the build tree, and counts colours by collecting a quarter
 * of the pixels in a set, so small details can be missed.
 */
#include "screenshot.h"

#include <QDir>
#include <QSet>

namespace testsupport {

QString ScreenshotPath(const QString& fileName) {
    const QString dir = QStringLiteral(TARVEX_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + fileName;
}

int Colours(const QImage& img) {
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) seen.insert(img.pixel(x, y));
    return static_cast<int>(seen.size());
}

}  // namespace testsupport
