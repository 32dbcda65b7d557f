// Where the window tests leave what they draw: build/screenshots/.
#pragma once

#include <QImage>
#include <QString>

namespace testsupport {

// The path of fileName in the screenshot folder, the folder made when missing.
QString ScreenshotPath(const QString& fileName);

// Distinct colours in the drawing, every other pixel of every other row: a blank or
// single-colour window has almost none.
int Colours(const QImage& img);

}  // namespace testsupport
