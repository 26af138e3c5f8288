// Main of the browser tests: the program's own application object on one
// offscreen screen of a known size (1024 x 768, with window frames), and a
// private configuration folder.
#include "application.h"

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
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
