// Where the window tests leave what they draw: build/screenshots/.
#pragma once

#include <QString>

namespace testsupport {

// The path of fileName in the screenshot folder, the folder made when missing.
QString ScreenshotPath(const QString& fileName);

}  // namespace testsupport
