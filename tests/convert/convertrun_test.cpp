// The engine's planning for a list of files (the browser's Convert): the
// common folder and where each output goes, the layout kept or not.
#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QStringList>

#include <vector>

#include "convertrun.h"

namespace {

// The last entries pin the edges: no files give an empty string, a file directly under the root
// gives "/", and dots in a path are resolved before the folders are compared.
TEST(CommonFolder, IsTheDeepestFolderHoldingEveryFile) {
    const struct {
        QStringList files;
        QString common;
    } cases[] = {
        {{}, ""},
        {{"/v/a/x.imq"}, "/v/a"},
        {{"/v/a/x.imq", "/v/a/y.imq"}, "/v/a"},
        {{"/v/a/x.imq", "/v/b/y.imq"}, "/v"},
        {{"/v/a/deep/x.imq", "/v/a/y.imq"}, "/v/a"},
        // A folder whose name begins another's is not a common folder.
        {{"/v/ab/x.imq", "/v/a/y.imq"}, "/v"},
        {{"/x.imq", "/v/y.imq"}, "/"},
        {{"/v/./a/../a/x.imq", "/v/a/y.imq"}, "/v/a"},
    };
    // For /v/ab and /v/a a comparison by characters would stop at "/v/a"; comparing whole folder
    // names gives "/v".
    for (const auto& c : cases) {
        EXPECT_EQ(CommonFolder(c.files), c.common) << c.files.join(' ').toStdString();
    }
}

TEST(PlanFileJobs, PutsEachOutputFlatOrInItsPlaceBelowTheRoot) {
    // The options are shared by both cases; the loop changes writeLabel alone, and the root is
    // passed separately.
    ConvertOptions options;
    options.format = ExportFormat::Tiff;
    options.outputDir = "/out";
    const QStringList files{"/v/a/x.imq", "/v/b/c/y.ibg", "/v/z.img"};
    const struct {
        const char* what;
        QString root;
        bool labels;
        std::vector<QString> outputs;
        std::vector<QString> labelOutputs;
    } cases[] = {
        {"flat", "", false, {"/out/x.tif", "/out/y.tif", "/out/z.tif"}, {"", "", ""}},
        {"layout",
         "/v",
         true,
         {"/out/a/x.tif", "/out/b/c/y.tif", "/out/z.tif"},
         {"/out/a/x.txt", "/out/b/c/y.txt", "/out/z.txt"}},
    };
    // An empty root lays the files flat: /v/b/c/y.ibg goes to /out/y.tif. With root /v the part
    // below it is kept: /out/b/c/y.tif.
    for (const auto& c : cases) {
        options.writeLabel = c.labels;
        const std::vector<ConvertJob> jobs = PlanFileJobs(files, options, c.root);
        // Stops the test on a wrong count, because the loop indexes the expected lists by job.
        ASSERT_EQ(jobs.size(), c.outputs.size()) << c.what;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            EXPECT_EQ(jobs[i].input, files[qsizetype(i)]) << c.what;
            // Both sides are cleaned, so a doubled slash or a "." in the planned path does not
            // count as a difference.
            EXPECT_EQ(QDir::cleanPath(jobs[i].output).toStdString(),
                      QDir::cleanPath(c.outputs[i]).toStdString())
                << c.what;
            // An empty labelOutput means that no label file is planned.
            EXPECT_EQ(
                jobs[i].labelOutput.isEmpty() ? QString() : QDir::cleanPath(jobs[i].labelOutput),
                c.labelOutputs[i].isEmpty() ? QString() : QDir::cleanPath(c.labelOutputs[i]))
                << c.what;
            EXPECT_TRUE(jobs[i].problem.isEmpty()) << c.what;
        }
    }
}

// Two files of one name from two folders collide when laid flat, not when
// their layout is kept.
TEST(PlanFileJobs, FlatOutputsOfOneNameAreRefused) {
    ConvertOptions options;
    options.outputDir = "/out";
    const QStringList files{"/v/a/x.imq", "/v/b/x.imq"};
    // Both files would become /out/x with the same extension. The first keeps the name, and the
    // second is still listed but carries the problem.
    const std::vector<ConvertJob> flat = PlanFileJobs(files, options, QString());
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_TRUE(flat[0].problem.isEmpty());
    EXPECT_TRUE(flat[1].problem.contains("also the output of /v/a/x.imq"))
        << flat[1].problem.toStdString();
    // The common folder is /v, so the outputs go to /out/a and /out/b and no longer meet.
    const std::vector<ConvertJob> kept = PlanFileJobs(files, options, CommonFolder(files));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_TRUE(kept[0].problem.isEmpty());
    EXPECT_TRUE(kept[1].problem.isEmpty());
}

}  // namespace
