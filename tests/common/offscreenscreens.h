// Tests of window placement need screens of known sizes: the offscreen
// platform lays them out from a JSON file.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

namespace testutils {

// Points the settings at a private folder and the offscreen platform at the
// screens described in `screensJson` (written into that folder). Call before
// the application object is made; false when the file cannot be written.
inline bool UseOffscreenScreens(const QTemporaryDir& configHome, const char* screensJson) {
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    const QString screens = configHome.filePath("screens.json");
    QFile file(screens);
    if (!file.open(QIODevice::WriteOnly) || file.write(screensJson) < 0) {
        return false;
    }
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.toLocal8Bit());
    return true;
}

}  // namespace testutils
