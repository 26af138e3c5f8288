// Every command-line program answers --help and refuses an option it does
// not know, without doing any of its work.
#include <QProcess>

#include <gtest/gtest.h>

#include "catalogtesting.h"

namespace {

using namespace catalogtest;

struct ProgramCase {
    const char* program;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the parameter in its
// messages; without it the struct would be shown as raw bytes.
void PrintTo(const ProgramCase& c, std::ostream* out) {
    *out << c.program;
}

// Runs the program with `dir` as its working directory, so that anything it writes under a
// relative path lands where the test can see it.
RunResult RunIn(const fs::path& dir, const char* program, const QStringList& args) {
    QProcess process;
    process.setWorkingDirectory(qs(dir));
    process.start(QString::fromStdString(testutils::binDir() + "/" + program), args);
    return Finish(process);
}

class ProgramOptions : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramOptions, HelpIsAnsweredAndUnknownOptionsRefusedWithoutWork) {
    testutils::TempDir dir;
    const RunResult help = RunIn(dir.path(), GetParam().program, {QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, kExitOk) << help.err.toStdString();
    EXPECT_NE(help.out.indexOf("Usage: "), -1) << help.out.toStdString();
    // Both the long and the short form are tried, each followed by an existing folder as an
    // operand.
    for (const QString& unknown : {QStringLiteral("--bogus"), QStringLiteral("-Z")}) {
        const RunResult refused = RunIn(dir.path(), GetParam().program, {unknown, qs(dir.path())});
        EXPECT_EQ(refused.exitCode, kExitUsage) << refused.err.toStdString();
        EXPECT_NE(refused.err.toLower().indexOf("unknown option"), -1) << refused.err.toStdString();
    }
    // Nothing was written where it ran: no folder named after an option.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramOptions,
                         ::testing::Values(ProgramCase{"orn-samplegen"}, ProgramCase{"orn-index"},
                                           ProgramCase{"orn-convert"}),
                         [](const auto& info) {
                             // Test names take no hyphens: "orn-index" becomes "ornindex".
                             std::string name = info.param.program;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

}  // namespace
