// Main of the browser tests: the program's own application object on one
// offscreen screen of a known size (1024 x 768, with window frames), and a
// private configuration folder.
#include "application.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr char kScreens[] = R"({
  "windowFrameMargins": true,
  "screens": [
    {"name": "only", "x": 0, "y": 0, "width": 1024, "height": 768,
     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
  ]
})";

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    const QString screens = configHome.filePath("screens.json");
    QFile file(screens);
    if (!file.open(QIODevice::WriteOnly) || file.write(kScreens) < 0) {
        return 1;
    }
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.toLocal8Bit());
    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
