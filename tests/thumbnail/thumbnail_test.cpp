// orn-thumbnail as a file manager runs it (the Exec line of orn.thumbnailer,
// %i %o %s substituted), its PNG read back against a direct decode of the
// frame; its failures (nothing written); and the shrinking on its own.
#include "thumbnailer.h"
#include "thumbnailscale.h"

#include "pdsencoder.h"
#include "pdsframe.h"
#include "pdslayouts.h"
#include "testimages.h"
#include "testlabels.h"
#include "testutils.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// A run that takes longer than this is killed and reported as exit code -1.
constexpr int kRunTimeoutMs = 60000;
constexpr int kExitOk = 0;
// Kept for wrong arguments. The tests of other failures accept any non-zero code from a run that
// ended normally.
constexpr int kExitUsage = 2;

QString qs(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// The assertion returns from this helper only; the calling test is marked as failed but goes on.
void writeBytes(const fs::path& path, const pdsenc::Bytes& bytes) {
    ASSERT_TRUE(testutils::writeFile(path.string(), bytes)) << path;
}

pdsenc::Bytes textBytes(const std::string& text) {
    return pdsenc::Bytes(text.begin(), text.end());
}

// The Exec line of the thumbnailer entry that is installed, split into words.
QStringList execWords() {
    // An entry that cannot be opened and one without an Exec line both give an empty list, which
    // runAsFileManager() reports.
    QFile entry(QStringLiteral(ORN_THUMBNAILER_ENTRY));
    if (!entry.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QString text = QString::fromUtf8(entry.readAll());
    // The multiline option lets ^ and $ match at each line, and the dot stops at a line break, so
    // the capture is the rest of that one line.
    const QRegularExpressionMatch exec =
        QRegularExpression(QStringLiteral("^Exec=(.*)$"), QRegularExpression::MultilineOption)
            .match(text);
    // Splitting at spaces knows nothing of quotes, so this reads an Exec line whose words contain
    // no spaces.
    return exec.hasMatch() ? exec.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)
                           : QStringList();
}

struct RunResult {
    // Stays -1 when the program did not start, ran too long or crashed, so it cannot be taken for
    // a code the program returned.
    int exitCode = -1;
    QByteArray err;
};

// Runs `command` with the built programs first on PATH, as the desktop finds
// the thumbnailer.
RunResult runCommand(QStringList command) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the child's environment is changed; the PATH of the test process stays as it is.
    env.insert(QStringLiteral("PATH"), QString::fromStdString(testutils::binDir()) +
                                           QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    process.setProcessEnvironment(env);
    // The list is this function's own copy, so the caller's words stay whole. It must not be
    // empty, because its first word is the program.
    const QString program = command.takeFirst();
    // The search covers just these folders, the built programs first, so an installed thumbnailer
    // does not take the place of the one under test. A program given by its full path is used as
    // it is.
    const QString found = QStandardPaths::findExecutable(
        program, {QString::fromStdString(testutils::binDir()), QStringLiteral("/usr/bin"),
                  QStringLiteral("/bin")});
    process.start(found.isEmpty() ? program : found, command);
    RunResult run;
    // False means either that the time ran out or that the program never started. After the kill,
    // the second wait collects the process before `process` is destroyed.
    if (!process.waitForFinished(kRunTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash becomes -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.err = process.readAllStandardError();
    return run;
}

// The entry's Exec line with %i, %o and %s replaced, as a file manager does.
RunResult runAsFileManager(const QString& input, const QString& output, int size) {
    QStringList command = execWords();
    EXPECT_FALSE(command.isEmpty()) << "no Exec line in " << ORN_THUMBNAILER_ENTRY;
    // The words are replaced after the split, so a path with a space in it stays one argument.
    for (QString& word : command) {
        word.replace(QStringLiteral("%i"), input)
            .replace(QStringLiteral("%o"), output)
            .replace(QStringLiteral("%s"), QString::number(size));
    }
    return runCommand(command);
}

// The frame sample a thumbnail pixel must show: the top-left sample of the
// block the pixel stands for.
std::uint8_t expectedLevel(const Frame& frame, int tw, int th, int x, int y) {
    // Multiplying before dividing keeps the fraction of the step, and long long keeps the product
    // from overflowing. For a frame 1204 wide and a thumbnail 256 wide, column 255 gives 255 *
    // 1204 / 256 = 1199. When the sizes are equal, each pixel maps to itself.
    const int sx = static_cast<int>(static_cast<long long>(x) * frame.width / tw);
    const int sy = static_cast<int>(static_cast<long long>(y) * frame.height / th);
    // Levels are stored row after row without padding. The cast makes the index arithmetic
    // std::size_t instead of int.
    return frame.levels[static_cast<std::size_t>(sy) * frame.width + sx];
}

// What each kind of file a file manager may ask for is written as.
enum class Source { Compressed, MarsFrame, Attached16Signed, DetachedLabel, BrowseImage };

struct ThumbCase {
    const char* name;
    Source source;
    // The value put in place of %s: the longest side the thumbnail may have.
    int size;
    int width;  // the thumbnail's size
    int height;
};

// Writes the case's file into `dir` and returns the path to give the thumbnailer.
fs::path writeSource(const fs::path& dir, Source source) {
    // Each kind is generated afresh in `dir`. Callers that need the name again, such as the
    // failure tests, spell it out, so the names here must stay in step with them.
    switch (source) {
        case Source::Compressed: {
            const fs::path path = dir / "C1234567.IMQ";
            writeBytes(path, pdsenc::EncodeFile(pdsenc::PlanetImage(5),
                                                pdsenc::SampleLabel("C1234567", 24)));
            return path;
        }
        case Source::MarsFrame: {
            const fs::path path = dir / "F123A45.IMQ";
            writeBytes(path, pdsenc::Serialize(pdsenc::EncodeLabelledFrame(
                                 pdsenc::MarsFramePlan(pdsenc::PlanetImageSized(11, 1204, 1056)))));
            return path;
        }
        case Source::Attached16Signed: {
            pdsenc::RawFramePlan plan;
            plan.width = 300;
            plan.height = 200;
            plan.bits = 16;
            plan.isSigned = true;
            // The values run from -2000 to 30000, so reading them as unsigned would put the
            // darkest samples above the brightest ones.
            plan.values = pdsenc::PlanetValues(7, 300, 200, -2000, 30000);
            const fs::path path = dir / "SIGNED.IMG";
            writeBytes(path, pdsenc::AttachedRawFile(plan));
            return path;
        }
        case Source::DetachedLabel: {
            pdsenc::RawFramePlan plan;
            plan.width = 40;
            plan.height = 30;
            plan.bits = 16;
            plan.bigEndian = false;
            plan.values = pdsenc::PlanetValues(8, 40, 30, 100, 40000);
            // The label names its data file, so this must be the name the samples are written
            // under on the next line. Both files go into `dir`, but the label is the one handed to
            // the thumbnailer.
            plan.dataName = "WIDE.IMG";
            writeBytes(dir / "WIDE.IMG", pdsenc::RawSamples(plan));
            const fs::path label = dir / "WIDE.LBL";
            writeBytes(label, textBytes(pdsenc::DetachedLabel(plan)));
            return label;
        }
        case Source::BrowseImage: {
            const fs::path path = dir / "F123A46.IBG";
            writeBytes(path, pdsenc::BrowseImageFile(pdsenc::PlanetImageSized(3, 300, 264)));
            return path;
        }
    }
    // Reached only by a value outside the enum; the empty path then fails the caller's check.
    return {};
}

class ThumbnailerRun : public ::testing::TestWithParam<ThumbCase> {};

// Runs the installed Exec line on a generated file, then decodes the same file in this process and
// works out for each pixel which sample it must show.
TEST_P(ThumbnailerRun, WritesThePngOfTheFrameShrunkToTheSize) {
    const ThumbCase& c = GetParam();
    testutils::TempDir dir;
    const fs::path input = writeSource(dir.path(), c.source);
    ASSERT_FALSE(input.empty());
    const fs::path output = dir.path() / "thumb.png";

    const RunResult run = runAsFileManager(qs(input), qs(output), c.size);
    // Fatal, since without a finished run there is no picture to compare. The program's error
    // output goes into the message.
    ASSERT_EQ(run.exitCode, kExitOk) << run.err.toStdString();
    const QImage png(qs(output), "PNG");
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.width(), c.width);
    EXPECT_EQ(png.height(), c.height);
    EXPECT_LE(std::max(png.width(), png.height()), c.size);

    FrameLoader loader;
    Frame frame;
    ASSERT_TRUE(loader.Load(input, frame).readable());
    // The PNG may load in another pixel format. After this each pixel is one byte and can be
    // compared with a level.
    const QImage grey = png.convertToFormat(QImage::Format_Grayscale8);
    // Counting gives one failure with a total instead of one for each wrong pixel.
    int mismatches = 0;
    for (int y = 0; y < grey.height(); ++y) {
        for (int x = 0; x < grey.width(); ++x) {
            // QImage may pad its rows, so each row is fetched by constScanLine() and not by an
            // offset from the first.
            mismatches +=
                grey.constScanLine(y)[x] != expectedLevel(frame, grey.width(), grey.height(), x, y);
        }
    }
    EXPECT_EQ(mismatches, 0);
    if (frame.hasSamples()) {
        // Stretched from the smallest to the largest stored value, as the
        // viewer first shows the frame.
        const auto [lo, hi] = std::minmax_element(frame.levels.begin(), frame.levels.end());
        EXPECT_EQ(*lo, 0);
        EXPECT_EQ(*hi, 255);
    }
}

// The longer side becomes the given size and the other is rounded to the nearest whole number:
// 1056 * 256 / 1204 = 224.5 gives 225, and 200 * 128 / 300 = 85.3 gives 85. Frames that already
// fit, such as 40 by 30 at 64, keep their size.
INSTANTIATE_TEST_SUITE_P(
    Files, ThumbnailerRun,
    ::testing::Values(ThumbCase{"Compressed256", Source::Compressed, 256, 256, 256},
                      ThumbCase{"Compressed128", Source::Compressed, 128, 128, 128},
                      ThumbCase{"CompressedLargerThanFrame", Source::Compressed, 1024, 800, 800},
                      ThumbCase{"MarsFrameKeepsAspect", Source::MarsFrame, 256, 256, 225},
                      ThumbCase{"Signed16Bit", Source::Attached16Signed, 128, 128, 85},
                      ThumbCase{"DetachedLabelSmallFrame", Source::DetachedLabel, 64, 40, 30},
                      ThumbCase{"BrowseImageTall", Source::BrowseImage, 100, 100, 88}),
    [](const ::testing::TestParamInfo<ThumbCase>& info) { return std::string(info.param.name); });

TEST(Thumbnailer, AcceptsAFileUriAsInput) {
    testutils::TempDir dir;
    const fs::path input = writeSource(dir.path(), Source::Compressed);
    const fs::path output = dir.path() / "uri.png";
    const QString uri = QUrl::fromLocalFile(qs(input)).toString();
    // The bare program name is looked up by runCommand(), so this too runs the built thumbnailer.
    const RunResult run =
        runCommand({QStringLiteral("orn-thumbnail"), uri, qs(output), QStringLiteral("100")});
    ASSERT_EQ(run.exitCode, kExitOk) << run.err.toStdString();
    EXPECT_EQ(QImage(qs(output)).size(), QSize(100, 100));
}

enum class Failure {
    MissingInput,
    NotAnImage,
    OtherCompression,
    OutputFolderMissing,
    OutputFolderNotWritable
};

struct FailureCase {
    const char* name;
    Failure failure;
};

class ThumbnailerFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ThumbnailerFailure, ExitsNonZeroAndWritesNothing) {
    const FailureCase& c = GetParam();
    testutils::TempDir dir;
    // The defaults describe a missing input and a usable output folder, so the MissingInput case
    // has nothing to add. The other cases change only what they need.
    fs::path input = dir.path() / "input.IMQ";
    fs::path outDir = dir.path() / "out";
    fs::create_directories(outDir);
    QStringList prefix;
    switch (c.failure) {
        case Failure::MissingInput:
            break;
        case Failure::NotAnImage:
            // The file is named like an image but holds plain text, so its name alone must not get
            // it accepted.
            input = dir.path() / "notes.IMG";
            writeBytes(input, textBytes("Shopping list: bread, milk.\n"));
            break;
        case Failure::OtherCompression:
            writeBytes(input, pdsenc::OtherCompressionFile("PREDICTIVE-7"));
            break;
        // From here on the input is a good image, so a failure can come only from the output side.
        case Failure::OutputFolderMissing:
            writeSource(dir.path(), Source::Compressed);
            input = dir.path() / "C1234567.IMQ";
            outDir = dir.path() / "missing";
            break;
        case Failure::OutputFolderNotWritable: {
            writeSource(dir.path(), Source::Compressed);
            input = dir.path() / "C1234567.IMQ";
            bool possible = false;
            // Root may write to a folder whatever its mode, so the command is run through a prefix
            // that drops the privileges. Where that cannot be done the case is skipped, because
            // the write would succeed.
            prefix = testutils::UnprivilegedPrefix(&possible);
            if (!possible) {
                GTEST_SKIP() << "running as root without setpriv";
            }
            // Mode 0555 takes away writing but keeps listing, which the check for leftover files
            // needs afterwards.
            ASSERT_EQ(::chmod(outDir.c_str(), 0555), 0);
            break;
        }
    }
    const fs::path output = outDir / "thumb.png";
    QStringList command = prefix;
    // The full path is used because the prefix, when there is one, takes the place of the program
    // that runCommand() looks up.
    command << QString::fromStdString(testutils::binDir() + "/orn-thumbnail") << qs(input)
            << qs(output) << QStringLiteral("128");
    const RunResult run = runCommand(command);
    EXPECT_NE(run.exitCode, kExitOk);
    // -1 is non-zero too, so without this line a crash or a timeout would pass as a proper
    // failure.
    EXPECT_NE(run.exitCode, -1) << "did not finish";
    EXPECT_FALSE(run.err.isEmpty());
    EXPECT_FALSE(fs::exists(output));
    // is_empty() throws for a folder that does not exist, as in the OutputFolderMissing case.
    if (fs::exists(outDir)) {
        EXPECT_TRUE(fs::is_empty(outDir)) << "a temporary file was left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThumbnailerFailure,
    ::testing::Values(FailureCase{"MissingInput", Failure::MissingInput},
                      FailureCase{"NotAnImage", Failure::NotAnImage},
                      FailureCase{"OtherCompression", Failure::OtherCompression},
                      FailureCase{"OutputFolderMissing", Failure::OutputFolderMissing},
                      FailureCase{"OutputFolderNotWritable", Failure::OutputFolderNotWritable}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(Thumbnailer, AFailureLeavesAnEarlierThumbnailAsItWas) {
    testutils::TempDir dir;
    const fs::path output = dir.path() / "thumb.png";
    const pdsenc::Bytes earlier = textBytes("an earlier thumbnail");
    writeBytes(output, earlier);
    // Called in this process, without the program around it. The input is missing, so a writer
    // that opened the output before it had a picture would already have emptied the earlier file.
    const ThumbnailOutcome outcome =
        WriteThumbnail(qs(dir.path() / "missing.IMQ"), qs(output), 128);
    EXPECT_FALSE(outcome.written);
    EXPECT_FALSE(outcome.error.isEmpty());
    EXPECT_EQ(testutils::readFile(output.string()), earlier);
}

struct UsageCase {
    const char* name;
    // IN and OUT stand for paths known only once the test runs.
    std::vector<const char*> args;
};

class ThumbnailerUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(ThumbnailerUsage, WrongArgumentsAreAUsageError) {
    testutils::TempDir dir;
    const fs::path input = writeSource(dir.path(), Source::Compressed);
    QStringList command{QString::fromStdString(testutils::binDir() + "/orn-thumbnail")};
    for (const char* arg : GetParam().args) {
        // The replacement works on any part of a word and heeds case, so other arguments in the
        // table must not contain IN or OUT in capitals.
        command << QString::fromUtf8(arg)
                       .replace(QStringLiteral("IN"), qs(input))
                       .replace(QStringLiteral("OUT"), qs(dir.path() / "t.png"));
    }
    const RunResult run = runCommand(command);
    // The input is a good image, so only the arguments can be at fault, and the code must be
    // exactly the one for usage.
    EXPECT_EQ(run.exitCode, kExitUsage) << run.err.toStdString();
    EXPECT_FALSE(fs::exists(dir.path() / "t.png"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ThumbnailerUsage,
                         ::testing::Values(UsageCase{"NoArguments", {}},
                                           UsageCase{"NoSize", {"IN", "OUT"}},
                                           UsageCase{"SizeZero", {"IN", "OUT", "0"}},
                                           UsageCase{"SizeNegative", {"IN", "OUT", "-5"}},
                                           UsageCase{"SizeNotANumber", {"IN", "OUT", "big"}},
                                           UsageCase{"TooMany", {"IN", "OUT", "64", "extra"}}),
                         [](const ::testing::TestParamInfo<UsageCase>& info) {
                             return std::string(info.param.name);
                         });

// Shrinking alone: frames whose levels name their position, so that each
// thumbnail pixel shows which sample it came from.
struct ShrinkCase {
    int width;
    int height;
    // The longest side allowed, which may be larger than the frame.
    int side;
    int thumbWidth;
    int thumbHeight;
};

class ShrinkToSideTest : public ::testing::TestWithParam<ShrinkCase> {};

TEST_P(ShrinkToSideTest, EachPixelIsASampleOfItsOwnBlock) {
    const ShrinkCase& c = GetParam();
    Frame frame;
    frame.reset(c.width, c.height);
    // Level = column for one test of columns, row for the other: 8 bits hold
    // positions up to 255, so the frames' sides stay below 256 where checked.
    for (const bool byColumn : {true, false}) {
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // Positions past 255 wrap round here; such frames are checked for size only.
                frame.levels[static_cast<std::size_t>(y) * c.width + x] =
                    static_cast<std::uint8_t>((byColumn ? x : y) & 0xFF);
            }
        }
        const Thumbnail thumb = ShrinkToSide(frame, c.side);
        ASSERT_EQ(thumb.width, c.thumbWidth);
        ASSERT_EQ(thumb.height, c.thumbHeight);
        ASSERT_EQ(thumb.levels.size(), std::size_t(c.thumbWidth) * c.thumbHeight);
        const int frameSide = byColumn ? c.width : c.height;
        const int thumbSide = byColumn ? c.thumbWidth : c.thumbHeight;
        // A side of 256 still has positions 0 to 255, each with a level of its own. Beyond that a
        // level no longer names one position.
        if (frameSide > 256) {
            continue;
        }
        for (int y = 0; y < thumb.height; ++y) {
            for (int x = 0; x < thumb.width; ++x) {
                const int i = byColumn ? x : y;
                const int got = thumb.levels[static_cast<std::size_t>(y) * thumb.width + x];
                // The block of thumbnail pixel i spans [i * F / T, (i + 1) * F / T).
                const double first = double(i) * frameSide / thumbSide;
                const double end = double(i + 1) * frameSide / thumbSide;
                // The lower bound is cut to a whole number because a block may begin inside a
                // sample. With 250 columns shrunk to 100, pixel 3 spans [7.5, 10), so levels 7, 8
                // and 9 pass.
                EXPECT_GE(got, static_cast<int>(first)) << "pixel " << x << "," << y;
                EXPECT_LT(got, end) << "pixel " << x << "," << y;
            }
        }
    }
}

// The shorter side is rounded to the nearest whole number but never falls to 0: 100 * 64 / 250 =
// 25.6 gives 26, while 3 * 16 / 255 = 0.19 is kept at 1.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ShrinkToSideTest,
    ::testing::Values(ShrinkCase{200, 200, 50, 50, 50},    // whole blocks of 4
                      ShrinkCase{250, 100, 100, 100, 40},  // 2.5 samples a pixel
                      ShrinkCase{100, 250, 64, 26, 64},    // tall
                      ShrinkCase{255, 3, 16, 16, 1},       // a thin strip keeps one line
                      ShrinkCase{3, 255, 16, 1, 16},
                      ShrinkCase{17, 9, 17, 17, 9},   // fits exactly: kept
                      ShrinkCase{17, 9, 500, 17, 9},  // never enlarged
                      ShrinkCase{1, 1, 1, 1, 1}, ShrinkCase{800, 800, 256, 256, 256},
                      ShrinkCase{1204, 1056, 256, 256, 225}));

TEST(ShrinkToSide, NothingToShrinkGivesAnEmptyThumbnail) {
    Frame frame;
    // A frame that was never given a size has no samples to take.
    EXPECT_EQ(ShrinkToSide(frame, 128).levels.size(), 0u);
    frame.reset(10, 10);
    // A side of zero or less gives an empty thumbnail even for a frame that has samples.
    for (const int side : {0, -1}) {
        const Thumbnail thumb = ShrinkToSide(frame, side);
        EXPECT_EQ(thumb.width, 0);
        EXPECT_TRUE(thumb.levels.empty());
    }
}

// Decoding only the rows ShrinkToSide samples gives the thumbnail of the whole
// frame, for compressed and uncompressed frames of several shapes, whole and
// cut, at sides that shrink by non-whole steps, keep the frame, or go to 1.
TEST(ShrinkToSide, SampledLoadGivesTheWholeFramesThumbnail) {
    testutils::TempDir dir;
    std::vector<std::pair<std::string, pdsenc::Bytes>> files;
    for (const auto& [w, h] : {std::pair{800, 800}, std::pair{1204, 1056}, std::pair{90, 333}}) {
        const pdsenc::Bytes bytes = pdsenc::Serialize(pdsenc::EncodeLabelledFrame(
            pdsenc::StandardFramePlan(pdsenc::PlanetImageSized(5, w, h), pdsenc::Sfdu::Later)));
        const std::string name = std::to_string(w) + "x" + std::to_string(h);
        files.push_back({name + ".IMQ", bytes});
        // Two thirds of the bytes, so the file ends before its frame is complete.
        files.push_back({name + "-cut.IMQ",
                         pdsenc::Bytes(bytes.begin(), bytes.begin() + bytes.size() * 2 / 3)});
    }
    pdsenc::RawFramePlan plan;
    plan.width = 640;
    plan.height = 487;
    plan.prefixBytes = 5;
    plan.values = pdsenc::PlanetValues(2, plan.width, plan.height, 0, 255);
    const pdsenc::Bytes raw = pdsenc::AttachedRawFile(plan);
    files.push_back({"RAW.IMG", raw});
    files.push_back({"RAW-cut.IMG", pdsenc::Bytes(raw.begin(), raw.begin() + raw.size() / 2)});
    // One loader serves all the loads, so a result must not depend on the file or the choice of
    // rows that came before.
    FrameLoader loader;
    for (const auto& [name, bytes] : files) {
        const fs::path path = dir.path() / name;
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before it is loaded.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        Frame whole;
        const LoadResult full = loader.Load(path, whole);
        // This holds for the cut files as well: a frame that ends early must still count as
        // readable.
        ASSERT_TRUE(full.readable()) << name;
        // 5000 is larger than any side here, so the frame keeps its size and all its rows are
        // needed; 1 leaves a single pixel.
        for (const int side : {256, 128, 37, 1, 5000}) {
            Frame sampled;
            // The loader passes the frame's size to this function, and SideRows() answers with the
            // rows wanted for that side. It must choose the same rows as ShrinkToSide() samples,
            // or the two thumbnails would differ.
            const LoadResult part = loader.Load(path, sampled, [side](int width, int height) {
                return SideRows(width, height, side);
            });
            // Skipping rows must not change the verdict on the file, which matters most for the
            // cut ones.
            EXPECT_EQ(part.reason(), full.reason()) << name << " at " << side;
            const Thumbnail a = ShrinkToSide(whole, side);
            const Thumbnail b = ShrinkToSide(sampled, side);
            EXPECT_EQ(b.width, a.width) << name << " at " << side;
            EXPECT_EQ(b.height, a.height) << name << " at " << side;
            // Compared inside EXPECT_TRUE so that a failure prints the short message and not the
            // contents of both vectors.
            EXPECT_TRUE(b.levels == a.levels)
                << name << " at " << side << ": the thumbnails differ";
        }
    }
}

}  // namespace
