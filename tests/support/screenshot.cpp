#include "screenshot.h"

#include <QDir>

namespace testsupport {

QString ScreenshotPath(const QString& fileName) {
    const QString dir = QStringLiteral(TARVEX_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + fileName;
}

}  // namespace testsupport
