// orn-convert on a terminal: a progress line on standard error, redrawn in
// place and erased before the summary.
#include <gtest/gtest.h>

#include <string>

#include "converttesting.h"
#include "ptyrun.h"

namespace {

using namespace converttest;

// Runs orn-convert on a pseudo-terminal and returns everything it wrote there.
std::string runOnTerminal(const std::vector<std::string>& args, int* status) {
    return testutils::RunOnTerminal(testutils::binDir() + "/orn-convert", args, status);
}

TEST(Terminal, ProgressLineIsDrawnAndErasedBeforeTheSummary) {
    testutils::TempDir dir;
    for (int i = 0; i < 4; ++i) {
        WritePlanet(dir.path() / ("T" + std::to_string(i) + ".imq"), std::uint64_t(i));
    }
    int status = 0;
    const std::string out = runOnTerminal({"-j", "1", dir.path().string()}, &status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kExitOk) << out;
    const std::string erase = "\r\033[K";
    const std::size_t bar = out.find(erase + "[");
    ASSERT_NE(bar, std::string::npos) << out;
    EXPECT_NE(out.find("/4 ", bar), std::string::npos) << out;
    EXPECT_NE(out.find(" files/s ", bar), std::string::npos) << out;
    EXPECT_NE(out.find(".imq", bar), std::string::npos) << out;
    // The line is erased, then the summary follows on a clean line.
    EXPECT_NE(out.find(erase + "orn-convert: 4 converted, 0 skipped, 0 failed"), std::string::npos)
        << out;

    // Labels on the same terminal start on a line of their own, never behind
    // a progress line.
    const std::string labels =
        runOnTerminal({"--print-label", "-j", "1", dir.path().string()}, &status);
    EXPECT_EQ(WEXITSTATUS(status), kExitOk) << labels;
    int headers = 0;
    for (std::size_t at = labels.find("==> "); at != std::string::npos;
         at = labels.find("==> ", at + 1)) {
        ++headers;
        const bool lineStart =
            at == 0 || labels[at - 1] == '\n' ||
            (at >= erase.size() && labels.compare(at - erase.size(), erase.size(), erase) == 0);
        EXPECT_TRUE(lineStart) << labels.substr(at > 40 ? at - 40 : 0, 60);
    }
    EXPECT_EQ(headers, 4);

    // -q: nothing at all on success.
    EXPECT_EQ(runOnTerminal({"-q", dir.path().string()}, &status), "");
}

}  // namespace
