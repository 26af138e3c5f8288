// Main of the browser tests: the program's own application object on one
// offscreen screen of a known size (1024 x 768, with window frames), a
// private configuration folder, and the grid decoding on the window's thread.
#include "application.h"
#include "thumbgrid.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "offscreenscreens.h"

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
    if (!testutils::UseOffscreenScreens(configHome, kScreens)) {
        return 1;
    }
    TApplication app(argc, argv);
    // The grid's cells are decoded on the window's thread, each as it is
    // drawn, so that a test sees them at once; background_test.cpp tries the
    // worker threads.
    ThumbGrid::setWorkerThreads(0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
