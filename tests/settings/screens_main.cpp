// Main of the placement tests: two offscreen screens of known sizes side by
// side (1024 x 768 at the left, the primary one, and 1600 x 1200 at its
// right), and a private configuration folder.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "offscreenscreens.h"

namespace {

constexpr char kScreens[] = R"({
  "windowFrameMargins": true,
  "screens": [
    {"name": "left", "x": 0, "y": 0, "width": 1024, "height": 768,
     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
    {"name": "right", "x": 1024, "y": 0, "width": 1600, "height": 1200,
     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
  ]
})";

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir configHome;
    if (!testutils::UseOffscreenScreens(configHome, kScreens)) {
        return 1;
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
