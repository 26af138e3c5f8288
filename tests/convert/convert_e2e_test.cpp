// End-to-end tests of orn-convert: the built program run on directories that
// the test encoder makes.
#include <gtest/gtest.h>

#include <algorithm>

#include <QFile>

#include "converttesting.h"
#include "testimages.h"

namespace {

using namespace converttest;

// The 1078 bytes before the pixels plus one byte for each of 800 x 800 pixels: 1078 + 640000 =
// 641078.
constexpr std::uint32_t kBmpFileSize = 641078;
// A 14-byte file header, a 40-byte info header and 256 palette entries of 4 bytes: 14 + 40 + 1024
// = 1078.
constexpr std::uint32_t kBmpPixelOffset = 1078;
// The Permissions test expects this number in words, "only 300 of 800 lines", so the two have to
// change together.
constexpr int kTruncatedLines = 300;

// A file whose line records stop after `lines` lines.
pdsenc::Bytes truncatedFile(std::uint64_t variant, int lines) {
    // Encoding into parts first lets the line records be cut while the label and the code tables
    // stay whole; the file is then damaged in its lines and nowhere else.
    pdsenc::FileParts parts = pdsenc::EncodeImage(pdsenc::PlanetImage(variant), Label("CUT"));
    // `lines` must not exceed the number of encoded records: resize would then append empty
    // records instead of cutting.
    parts.lines.resize(std::size_t(lines));
    return pdsenc::Serialize(parts);
}

// Turns the captured output into a std::string, so that the tests can use find() on it and stream
// it into failure messages.
std::string text(const QByteArray& bytes) {
    return bytes.toStdString();
}

// `name` serves twice, as the value of -f and as the test's name suffix, so it has to stay
// alphanumeric. `extension` carries its dot because it is appended straight to the stem: "A1" +
// ".png".
struct FormatCase {
    const char* name;
    const char* extension;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FormatCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

// The parameterised cases run in the suite All/Formats. The plain TEST(Formats, ...) cases below
// form a separate suite, which is why they can share the name without sharing this fixture.
class Formats : public testing::TestWithParam<FormatCase> {};

// Every output holds exactly what the decoder makes of its file in a fresh
// black frame. The short file comes after a full one in the same worker, so
// rows left over from the previous file would show.
TEST_P(Formats, OutputsArePixelIdenticalToTheDecodersResult) {
    testutils::TempDir dir;
    const fs::path in = dir.path() / "in";
    WritePlanet(in / "A1.imq", 1);
    WriteBytes(in / "A2.imq", truncatedFile(2, kTruncatedLines));
    WritePlanet(in / "A3.IBG", 3);
    const fs::path out = dir.path() / "out";

    // One job puts the three files through the same worker; with more, A2 might get a worker that
    // had decoded nothing before it, and leftover rows could not show.
    const RunResult run = runConvert({"-j", "1", "-f", GetParam().name, "-o", qs(out), qs(in)});
    ASSERT_EQ(run.exitCode, kExitOk) << text(run.err);
    for (const char* stem : {"A1", "A2", "A3"}) {
        const fs::path output = out / (std::string(stem) + GetParam().extension);
        // A1 and A2 end in .imq and A3 in .IBG, so the input's name is found by trying the first
        // extension.
        const fs::path input = fs::exists(in / (std::string(stem) + ".imq"))
                                   ? in / (std::string(stem) + ".imq")
                                   : in / (std::string(stem) + ".IBG");
        const Pixels got = ReadGrey(output);
        // The size is checked before the comparison, so two empty results could not pass as equal,
        // and the index used after the loop is known to be in range.
        ASSERT_EQ(got.size(), std::size_t(kImageWidth) * kImageHeight) << output;
        EXPECT_TRUE(got == DecodeFresh(input)) << output;
    }
    // The short file's missing rows are black, not the first file's.
    const Pixels cut = ReadGrey(out / (std::string("A2") + GetParam().extension));
    // Looks at the middle of the last row, index 799 * 800 + 400 = 639600. A2 has 300 lines, so
    // row 799 was not decoded.
    EXPECT_EQ(cut[std::size_t(kImageHeight - 1) * kImageWidth + kImageWidth / 2], 0);
}

INSTANTIATE_TEST_SUITE_P(All, Formats,
                         testing::Values(FormatCase{"png", ".png"}, FormatCase{"bmp", ".bmp"},
                                         FormatCase{"pgm", ".pgm"}),
                         [](const testing::TestParamInfo<FormatCase>& info) {
                             // The suffix gives names such as All/Formats...png, which can be
                             // picked by a filter, where the default would be a bare index.
                             return std::string(info.param.name);
                         });

TEST(Formats, PngAndPgmAreEightBitGrey) {
    testutils::TempDir dir;
    WritePlanet(dir.path() / "P.imq", 4);
    // Run without -f and -o, so this also relies on PNG being the default format and on the output
    // landing beside the input.
    ASSERT_EQ(runConvert({qs(dir.path() / "P.imq")}).exitCode, kExitOk);
    ASSERT_EQ(runConvert({"-f", "pgm", qs(dir.path() / "P.imq")}).exitCode, kExitOk);
    EXPECT_EQ(QImage(qs(dir.path() / "P.png")).format(), QImage::Format_Grayscale8);
    const auto pgm = testutils::readFile((dir.path() / "P.pgm").string());
    // The header is matched exactly, so an added comment or other spacing would fail. It has 15
    // bytes, which makes the whole file 15 + 640000 = 640015 bytes.
    const std::string header = "P5\n800 800\n255\n";
    // Has to stop the test on a mismatch: the next line steps header.size() bytes into the file.
    ASSERT_EQ(pgm.size(), header.size() + std::size_t(kImageWidth) * kImageHeight);
    EXPECT_EQ(std::string(pgm.begin(), pgm.begin() + std::ptrdiff_t(header.size())), header);
}

// The BMP is the viewer's "Save as .bmp" file, byte for byte in its layout.
TEST(Formats, BmpHasTheViewersLayout) {
    testutils::TempDir dir;
    WritePlanet(dir.path() / "B.imq", 5);
    ASSERT_EQ(runConvert({"-f", "bmp", qs(dir.path() / "B.imq")}).exitCode, kExitOk);
    const auto bmp = testutils::readFile((dir.path() / "B.bmp").string());
    // An ASSERT, since what follows reads at fixed offsets and would run past the end of a shorter
    // file.
    ASSERT_EQ(bmp.size(), kBmpFileSize);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(Le32(bmp, 2), kBmpFileSize);
    EXPECT_EQ(Le32(bmp, 10), kBmpPixelOffset);
    EXPECT_EQ(Le32(bmp, 14), 40u);  // BITMAPINFOHEADER
    EXPECT_EQ(Le32(bmp, 18), std::uint32_t(kImageWidth));
    EXPECT_EQ(Le32(bmp, 22), std::uint32_t(kImageHeight));  // positive: bottom-up
    EXPECT_EQ(Le16(bmp, 26), 1);                            // planes
    EXPECT_EQ(Le16(bmp, 28), 8);                            // bits per pixel
    EXPECT_EQ(Le32(bmp, 30), 0u);                           // uncompressed
    EXPECT_EQ(Le32(bmp, 46), 256u);                         // colours used
    for (int i = 0; i < 256; ++i) {
        // The palette follows the two headers, 14 + 40 = 54. Entry 255 starts at 54 + 1020 = 1074
        // and ends at 1078, just where the pixels begin.
        const std::size_t at = 54 + 4 * std::size_t(i);
        // An entry is blue, green, red and a reserved zero. Equal colours make index i the grey
        // level i, so pixel bytes can be compared directly with decoded values.
        ASSERT_EQ((std::vector<std::uint8_t>(bmp.begin() + std::ptrdiff_t(at),
                                             bmp.begin() + std::ptrdiff_t(at) + 4)),
                  (std::vector<std::uint8_t>{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0}))
            << "entry " << i;
    }
    const Pixels want = DecodeFresh(dir.path() / "B.imq");
    for (int row = 0; row < kImageHeight; ++row) {
        // Rows are stored from the bottom up: row 0 of the picture starts at 1078 + 799 * 800 =
        // 640278 and row 799 at 1078. BMP pads rows to a multiple of 4 bytes; 800 is one already,
        // so the step is the plain width.
        const auto first = bmp.begin() + std::ptrdiff_t(kBmpPixelOffset) +
                           std::ptrdiff_t(kImageHeight - 1 - row) * kImageWidth;
        ASSERT_TRUE(std::equal(first, first + kImageWidth,
                               want.begin() + std::ptrdiff_t(row) * kImageWidth))
            << "row " << row;
    }
}

TEST(Jobs, OneAndFourWorkersWriteIdenticalFiles) {
    testutils::TempDir dir;
    const fs::path in = dir.path() / "in";
    // Nine whole files and a short one give four workers enough to finish out of order. Different
    // variants make the pictures differ, so a mix-up between workers would show in the bytes.
    for (int i = 0; i < 9; ++i) {
        WritePlanet(in / ("F" + std::to_string(i) + ".imq"), 20 + std::uint64_t(i));
    }
    // The short file checks that its missing rows do not depend on which file its worker had
    // handled before.
    WriteBytes(in / "F9.imq", truncatedFile(29, 123));
    // The files say when they were made: the same moment for both runs.
    qputenv("SOURCE_DATE_EPOCH", "1700000000");
    for (const char* format : {"png", "bmp", "tiff", "fits", "pgm"}) {
        const fs::path one = dir.path() / (std::string(format) + "1");
        const fs::path four = dir.path() / (std::string(format) + "4");
        // Both runs use -l, so the label files are compared as well as the pictures.
        ASSERT_EQ(runConvert({"-j", "1", "-l", "-f", format, "-o", qs(one), qs(in)}).exitCode,
                  kExitOk);
        ASSERT_EQ(runConvert({"-j", "4", "-l", "-f", format, "-o", qs(four), qs(in)}).exitCode,
                  kExitOk);
        const auto files = FilesBelow(one);
        // Ten inputs with a picture and a label file each make 20. Without this count two empty
        // folders would agree and the test would pass.
        ASSERT_EQ(files.size(), 20u);
        // The lists of names must match before the contents are compared, since the loop walks the
        // names of the first run alone.
        ASSERT_EQ(FilesBelow(four), files);
        for (const std::string& f : files) {
            EXPECT_EQ(testutils::readFile((one / f).string()),
                      testutils::readFile((four / f).string()))
                << format << " " << f;
        }
    }
    // The variable belongs to the whole test process, so it is taken out again before later tests
    // run.
    qunsetenv("SOURCE_DATE_EPOCH");
}

// Directory scan, recursion and the layout below -o.
TEST(Layout, RecursionKeepsTheSubdirectoriesBelowTheOutputDirectory) {
    testutils::TempDir dir;
    const fs::path in = dir.path() / "vol";
    WritePlanet(in / "top.imq", 1);
    WritePlanet(in / "a" / "X.IMQ", 2);
    WritePlanet(in / "a" / "b" / "y.Ibg", 3);
    // Its stem is empty, so the output is named by the new extension alone: ".png" here, ".pgm" in
    // the second run.
    WritePlanet(in / ".imq", 4);  // the whole name is the extension
    WritePlanet(in / "skip.imq.bak", 5);
    WritePlanet(in / "skipimq", 6);
    WriteBytes(in / "notes.txt", {'h', 'i'});
    fs::create_directories(in / "dir.imq");  // a directory is never a file to convert

    const fs::path flat = dir.path() / "flat";
    // Without -r the files under a/ are left out, and of those at the top the ones with other
    // endings are passed over.
    RunResult run = runConvert({"-o", qs(flat), qs(in)});
    ASSERT_EQ(run.exitCode, kExitOk) << text(run.err);
    EXPECT_EQ(FilesBelow(flat), (std::vector<std::string>{".png", "top.png"}));

    const fs::path deep = dir.path() / "deep" / "er";  // created, parents and all
    run = runConvert({"-r", "-f", "pgm", "-o", qs(deep), qs(in)});
    ASSERT_EQ(run.exitCode, kExitOk) << text(run.err);
    // The folders a and a/b are rebuilt below the output folder. The stem keeps its case, X, while
    // the extension is replaced, whatever its case was.
    EXPECT_EQ(FilesBelow(deep),
              (std::vector<std::string>{".pgm", "a/X.pgm", "a/b/y.pgm", "top.pgm"}));

    // Without -o every output lands beside its input.
    run = runConvert({"--recursive", "-f", "bmp", qs(in)});
    ASSERT_EQ(run.exitCode, kExitOk) << text(run.err);
    EXPECT_TRUE(fs::exists(in / "a" / "b" / "y.bmp"));
    EXPECT_TRUE(fs::exists(in / "a" / "X.bmp"));
    // "skip.imq.bak" with its last extension replaced would give this name, so its absence shows
    // that the scan looks at the final extension.
    EXPECT_FALSE(fs::exists(in / "skip.imq.bmp"));
    EXPECT_FALSE(fs::exists(in / "dir.bmp"));
}

TEST(Layout, AFileNamedOnTheCommandLineIsConvertedWhateverItsName) {
    testutils::TempDir dir;
    WritePlanet(dir.path() / "frame.dat", 7);
    WritePlanet(dir.path() / "noext", 8);
    // The names are relative to the working folder given as the second argument. Neither has an
    // extension that a folder scan takes.
    const RunResult run = runConvert({"frame.dat", "noext"}, dir.path());
    ASSERT_EQ(run.exitCode, kExitOk) << text(run.err);
    // The last extension is replaced, frame.dat to frame.png; a name without one gets the
    // extension added, noext to noext.png.
    EXPECT_TRUE(ReadGrey(dir.path() / "frame.png") == DecodeFresh(dir.path() / "frame.dat"));
    EXPECT_TRUE(ReadGrey(dir.path() / "noext.png") == DecodeFresh(dir.path() / "noext"));
}

// Two inputs with one output name, or an output that would replace an input:
// refused before anything runs, so that the result never depends on timing.
TEST(Layout, CollidingOutputsAreRefusedAndNamed) {
    testutils::TempDir dir;
    WritePlanet(dir.path() / "SAME.IBG", 1);
    WritePlanet(dir.path() / "SAME.imq", 2);
    WritePlanet(dir.path() / "frame.png", 3);  // a compressed file, oddly named
    // The folder scan does not pick up frame.png, so this run is about the two SAME files alone.
    // Four jobs make it likely that a result depending on timing would show.
    RunResult run = runConvert({"-j", "4", "."}, dir.path());
    EXPECT_EQ(run.exitCode, kExitFailed);
    // The first file in order keeps the output name and is converted; the second is refused, and
    // that alone makes the run fail.
    EXPECT_TRUE(ReadGrey(dir.path() / "SAME.png") == DecodeFresh(dir.path() / "SAME.IBG"));
    EXPECT_NE(text(run.err).find("SAME.imq: its output"), std::string::npos) << text(run.err);
    EXPECT_NE(text(run.err).find("is also the output of SAME.IBG"), std::string::npos);

    const auto before = testutils::readFile((dir.path() / "frame.png").string());
    // With PNG as the default format, the output name of frame.png is frame.png itself. The bytes
    // read before the run prove that the input was left as it was.
    run = runConvert({"frame.png"}, dir.path());
    EXPECT_EQ(run.exitCode, kExitFailed);
    EXPECT_NE(text(run.err).find("would replace an input file"), std::string::npos)
        << text(run.err);
    EXPECT_EQ(testutils::readFile((dir.path() / "frame.png").string()), before);
}

TEST(Labels, LabelFilesHoldTheLabelByteForByte) {
    testutils::TempDir dir;
    // The lone 0xE9 bytes are not valid UTF-8 and would be changed by a round trip through it. The
    // tab and the outer spaces would be lost if lines were trimmed.
    const std::vector<std::string> label = {"FIRST = 1", "ODD = \"\xE9t\xE9\"", "  \tSPACED  ",
                                            "LAST = \"x\""};
    WriteBytes(dir.path() / "in" / "L.imq", pdsenc::EncodeFile(pdsenc::PlanetImage(9), label));
    const fs::path out = dir.path() / "out";
    const RunResult run = runConvert({"-l", "-o", qs(out), qs(dir.path() / "in")});
    ASSERT_EQ(run.exitCode, kExitOk) << text(run.err);
    const auto written = testutils::readFile((out / "L.txt").string());
    EXPECT_EQ(std::string(written.begin(), written.end()), JoinedLabel(label));
    EXPECT_TRUE(fs::exists(out / "L.png"));
}

TEST(Labels, PrintLabelWritesEveryLabelInOrderAndNoFiles) {
    testutils::TempDir dir;
    // b.imq is created first but expected second, so neither the order of creation nor that in
    // which four workers finish may decide the order of the output.
    WriteBytes(dir.path() / "b.imq", pdsenc::EncodeFile(pdsenc::FlatImage(3), {"B = 2"}));
    WriteBytes(dir.path() / "a.imq", pdsenc::EncodeFile(pdsenc::FlatImage(3), {"A = 1", "A2 = 3"}));
    const RunResult run = runConvert({"--print-label", "-j", "4", "."}, dir.path());
    ASSERT_EQ(run.exitCode, kExitOk) << text(run.err);
    // Headings end in a line feed, while label lines keep the carriage return and line feed they
    // have in the label.
    EXPECT_EQ(text(run.out), "==> a.imq <==\nA = 1\r\nA2 = 3\r\n==> b.imq <==\nB = 2\r\n");
    EXPECT_EQ(FilesBelow(dir.path()), (std::vector<std::string>{"a.imq", "b.imq"}));
}

// Tests that rely on file permissions, which only bind a process that is not root.
class Permissions : public testing::Test {
protected:
    // Skipping here keeps the test's body from running at all. As root without setpriv, the locked
    // file would be readable and the read-only folder writable, so the expectations would fail.
    void SetUp() override {
        bool possible = false;
        // The prefix itself is dropped; the call is made for the flag alone.
        UnprivilegedPrefix(&possible);
        if (!possible) {
            GTEST_SKIP() << "running as root without setpriv: file permissions cannot be tested";
        }
    }
};

// A damaged file is converted as far as it decodes and named with what is
// wrong; a file that gave no picture at all, and files that cannot be read,
// fail with the reason; the others are converted all the same.
TEST_F(Permissions, DamagedAndUnreadableFilesAreNamedAndTheRestConverted) {
    testutils::TempDir dir;
    const fs::path in = dir.path() / "in";
    WritePlanet(in / "good1.imq", 1);
    WritePlanet(in / "good2.imq", 2);
    WriteBytes(in / "cut.imq", truncatedFile(3, kTruncatedLines));
    pdsenc::FileParts noEnd = pdsenc::EncodeImage(pdsenc::PlanetImage(4), Label("NOEND"));
    noEnd.endRecord = false;
    WriteBytes(in / "noend.imq", pdsenc::Serialize(noEnd));
    WritePlanet(in / "locked.imq", 5);
    fs::permissions(in / "locked.imq", fs::perms::none);
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    // When the tests run as root, the converter runs as another user, who could not write into a
    // folder owned by root without this.
    fs::permissions(out, fs::perms::all);

    // The last argument asks for a run as the ordinary user when the tests are root. missing.imq
    // is named directly, since a folder scan could not find it.
    const RunResult run =
        runConvert({"-o", qs(out), qs(in), qs(in / "missing.imq")}, {}, geteuid() == 0);
    EXPECT_EQ(run.exitCode, kExitFailed);
    const std::string err = text(run.err);
    EXPECT_NE(err.find("locked.imq: cannot read: Permission denied"), std::string::npos) << err;
    EXPECT_NE(err.find("missing.imq: cannot read: no such file"), std::string::npos) << err;
    EXPECT_NE(err.find("cut.imq: damaged: only 300 of 800 lines"), std::string::npos) << err;
    // Without its END the whole file is label: no code table, no line.
    EXPECT_NE(err.find("noend.imq: nothing decoded: no END in the label; no code table"),
              std::string::npos)
        << err;
    // Converted are good1, good2 and the damaged cut; failed are locked, missing and noend. A
    // damaged file with some lines counts as converted when --strict is not given.
    EXPECT_NE(err.find("3 converted, 0 skipped, 3 failed"), std::string::npos) << err;
    EXPECT_EQ(FilesBelow(out), (std::vector<std::string>{"cut.png", "good1.png", "good2.png"}));
    EXPECT_TRUE(ReadGrey(out / "cut.png") == DecodeFresh(in / "cut.imq"));
}

TEST(Errors, StrictCountsDamagedFilesAsFailed) {
    testutils::TempDir dir;
    WriteBytes(dir.path() / "cut.imq", truncatedFile(3, 10));
    RunResult run = runConvert({"cut.imq"}, dir.path());
    // Ten decoded lines are enough for success with a warning; the same file fails in the next
    // run, where --strict is the one difference.
    EXPECT_EQ(run.exitCode, kExitOk);
    EXPECT_NE(text(run.err).find("warning: cut.imq: damaged"), std::string::npos) << text(run.err);
    run = runConvert({"--strict", "cut.imq"}, dir.path());
    EXPECT_EQ(run.exitCode, kExitFailed);
    EXPECT_NE(text(run.err).find("0 converted, 0 skipped, 1 failed"), std::string::npos)
        << text(run.err);
    // -q keeps the error and drops the summary.
    run = runConvert({"-q", "--strict", "cut.imq"}, dir.path());
    EXPECT_EQ(run.exitCode, kExitFailed);
    EXPECT_EQ(text(run.err).find("warning"), std::string::npos);
    // Looks for the word in the whole error output, so messages about damage must not contain
    // "converted" either.
    EXPECT_EQ(text(run.err).find("converted"), std::string::npos);
    EXPECT_NE(text(run.err).find("cut.imq: damaged"), std::string::npos);
}

// Files from which no line could be decoded, each with what the converter
// says of it.
struct NothingCase {
    const char* name;
    // A function instead of the bytes themselves, so that the file is encoded when its test runs
    // and not while the cases are being registered.
    pdsenc::Bytes (*make)();
    // Has to follow "nothing decoded: " directly in the message, as the test joins the two before
    // searching.
    const char* reason;
};

void PrintTo(const NothingCase& c, std::ostream* out) {
    *out << c.name;
}

// Zeroes the histogram records without changing their sizes, so the records after them stay in
// place and the missing code table is the one thing wrong.
pdsenc::Bytes noCodeTable() {
    pdsenc::FileParts parts = pdsenc::EncodeImage(pdsenc::PlanetImage(6), Label("NOTABLE"));
    for (pdsenc::Bytes& record : parts.encodingHistogram) {
        std::fill(record.begin(), record.end(), 0);
    }
    return pdsenc::Serialize(parts);
}

// The label and the code table stay whole here, so the reason given must be the count of lines,
// "only 0 of 800 lines".
pdsenc::Bytes noLine() {
    return truncatedFile(7, 0);
}

class NothingDecoded : public testing::TestWithParam<NothingCase> {};

// No picture came from the file: it is not "converted", with --strict or
// without; it fails with its reason, leaves no output, and the run exits 1.
TEST_P(NothingDecoded, FailsWithItsReasonWithOrWithoutStrict) {
    for (const bool strict : {false, true}) {
        // A new folder for each pass; a good.png left by the first pass would otherwise satisfy
        // the listing of the second.
        testutils::TempDir dir;
        WriteBytes(dir.path() / "none.imq", GetParam().make());
        WritePlanet(dir.path() / "good.imq", 8);
        QStringList args{"none.imq", "good.imq"};
        if (strict) {
            args.prepend("--strict");
        }
        const RunResult run = runConvert(args, dir.path());
        const std::string err = text(run.err);
        EXPECT_EQ(run.exitCode, kExitFailed) << err;
        EXPECT_NE(err.find(std::string("none.imq: nothing decoded: ") + GetParam().reason),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("1 converted, 0 skipped, 1 failed"), std::string::npos) << err;
        // good.png proves that the run went on after the failure, and the absence of none.png that
        // no black picture was written for the other file.
        EXPECT_EQ(FilesBelow(dir.path()),
                  (std::vector<std::string>{"good.imq", "good.png", "none.imq"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, NothingDecoded,
                         testing::Values(NothingCase{"NoCodeTable", noCodeTable, "no code table"},
                                         NothingCase{"NoLine", noLine, "only 0 of 800 lines"}),
                         [](const testing::TestParamInfo<NothingCase>& info) {
                             return std::string(info.param.name);
                         });

// The fixed seed gives the same 5000 bytes on each run, so the reason for refusing them cannot
// change from one run to the next.
pdsenc::Bytes randomBytes() {
    pdsenc::Random rng(17);
    pdsenc::Bytes bytes(5000);
    for (std::uint8_t& b : bytes) {
        // Keeps the top eight bits of a 64-bit value: 0xAB followed by 56 lower bits becomes 0xAB.
        b = static_cast<std::uint8_t>(rng.next() >> 56);
    }
    return bytes;
}

// Files that are not images at all: --info and the conversion both refuse
// them with the same reason, and the run exits as for any refused file.
TEST(NotAnImage, InfoAndConversionRefuseWithTheSameReason) {
    testutils::TempDir dir;
    WriteBytes(dir.path() / "noise.imq", randomBytes());
    WriteBytes(dir.path() / "EMPTY.IMQ", {});
    WritePlanet(dir.path() / "good.imq", 8);
    // Refused with their reason, they are described: --info succeeds.
    RunResult run = runConvert({"--info", "noise.imq", "EMPTY.IMQ", "good.imq"}, dir.path());
    EXPECT_EQ(run.exitCode, kExitOk);
    const std::string out = text(run.out);
    EXPECT_NE(out.find("==> noise.imq <==\nkind: refused\nlabel: none\nrefused: not a PDS image\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("==> EMPTY.IMQ <==\nkind: refused\nlabel: none\nrefused: empty file\n"),
              std::string::npos)
        << out;
    // The refused files count as described, which is why this run succeeds while the conversion of
    // the same three files fails.
    EXPECT_NE(text(run.err).find("3 described, 0 not readable"), std::string::npos)
        << text(run.err);

    run = runConvert({"noise.imq", "EMPTY.IMQ", "good.imq"}, dir.path());
    const std::string err = text(run.err);
    EXPECT_EQ(run.exitCode, kExitFailed) << err;
    EXPECT_NE(err.find("noise.imq: not read: not a PDS image"), std::string::npos) << err;
    EXPECT_NE(err.find("EMPTY.IMQ: not read: empty file"), std::string::npos) << err;
    // The good file is still converted, and the two refused ones leave nothing behind.
    EXPECT_EQ(FilesBelow(dir.path()),
              (std::vector<std::string>{"EMPTY.IMQ", "good.imq", "good.png", "noise.imq"}));
}

// Nothing can be written into a read-only directory: every output is named
// with the reason, no partial or temporary file is left, and an earlier
// output stays as it was.
TEST_F(Permissions, ReadOnlyOutputDirectory) {
    testutils::TempDir dir;
    const fs::path in = dir.path() / "in";
    WritePlanet(in / "r1.imq", 1);
    WritePlanet(in / "r2.imq", 2);
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    // Three bytes that are no picture: if r1.bmp were replaced or emptied before the failure was
    // noticed, the last check would show it.
    WriteBytes(out / "r1.bmp", {'o', 'l', 'd'});
    // Reading and entering stay allowed, so the converter can look into the folder; without the
    // write bit no entry can be created, renamed or removed there by an ordinary user.
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);

    const RunResult run = runConvert({"-f", "bmp", "-o", qs(out), qs(in)}, {}, geteuid() == 0);
    // Listed before the permissions are changed back, while the folder is just as the run left it.
    const auto listing = FilesBelow(out);
    fs::permissions(out, fs::perms::owner_all, fs::perm_options::add);  // so that it can go
    EXPECT_EQ(run.exitCode, kExitFailed);
    const std::string err = text(run.err);
    EXPECT_NE(err.find("r1.imq: cannot write " + (out / "r1.bmp").string()), std::string::npos)
        << err;
    EXPECT_NE(err.find("r2.imq: cannot write " + (out / "r2.bmp").string()), std::string::npos)
        << err;
    EXPECT_NE(err.find("0 converted, 0 skipped, 2 failed"), std::string::npos) << err;
    EXPECT_EQ(listing, (std::vector<std::string>{"r1.bmp"}));
    EXPECT_EQ(testutils::readFile((out / "r1.bmp").string()),
              (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

TEST(Errors, AnOutputDirectoryThatCannotBeCreatedStopsTheRun) {
    testutils::TempDir dir;
    WritePlanet(dir.path() / "a.imq", 1);
    // A plain file where a parent folder is needed stops even root, so this test does not need the
    // Permissions fixture.
    WriteBytes(dir.path() / "plain", {'x'});
    const RunResult run = runConvert({"-o", "plain/sub", "a.imq"}, dir.path());
    EXPECT_EQ(run.exitCode, kExitFailed);
    EXPECT_NE(text(run.err).find("cannot create the output directory plain/sub"), std::string::npos)
        << text(run.err);
    // The converter must not fall back to writing beside the input when the folder asked for
    // cannot be made.
    EXPECT_FALSE(fs::exists(dir.path() / "a.png"));
}

TEST(KeepExisting, SkipsInputsWhoseOutputExistsAndOtherwiseReplaces) {
    testutils::TempDir dir;
    WritePlanet(dir.path() / "a.imq", 1);
    WritePlanet(dir.path() / "b.imq", 2);
    // Not a PNG at all: the option goes by whether the file exists, not by what it holds.
    WriteBytes(dir.path() / "a.png", {'o', 'l', 'd'});

    RunResult run = runConvert({"--keep-existing", "."}, dir.path());
    ASSERT_EQ(run.exitCode, kExitOk) << text(run.err);
    EXPECT_NE(text(run.err).find("1 converted, 1 skipped, 0 failed"), std::string::npos)
        << text(run.err);
    EXPECT_EQ(testutils::readFile((dir.path() / "a.png").string()),
              (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_TRUE(ReadGrey(dir.path() / "b.png") == DecodeFresh(dir.path() / "b.imq"));

    // The same folder without the option: the three old bytes must now give way to a real picture.
    run = runConvert({"."}, dir.path());
    ASSERT_EQ(run.exitCode, kExitOk) << text(run.err);
    EXPECT_TRUE(ReadGrey(dir.path() / "a.png") == DecodeFresh(dir.path() / "a.imq"));
}

// Without a terminal there is no progress line, only the summary.
TEST(Output, NoProgressWithoutATerminalAndASummaryLine) {
    testutils::TempDir dir;
    WritePlanet(dir.path() / "a.imq", 1);
    RunResult run = runConvert({"a.imq"}, dir.path());
    ASSERT_EQ(run.exitCode, kExitOk);
    const std::string err = text(run.err);
    // A progress line is redrawn with carriage returns, so a single one here would mean that it
    // was shown.
    EXPECT_EQ(err.find('\r'), std::string::npos);
    // rfind with position 0 tests for a prefix. The elapsed time that follows differs from run to
    // run and is left out of the comparison.
    EXPECT_EQ(err.rfind("orn-convert: 1 converted, 0 skipped, 0 failed in ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_TRUE(run.out.isEmpty());
    run = runConvert({"-q", "a.imq"}, dir.path());
    EXPECT_EQ(run.exitCode, kExitOk);
    EXPECT_TRUE(run.err.isEmpty()) << text(run.err);
}

struct UsageCase {
    const char* name;
    std::vector<const char*> args;
    // A fragment that must appear somewhere in the error output, not the whole message.
    const char* message;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class Usage : public testing::TestWithParam<UsageCase> {};

TEST_P(Usage, WrongUsageExitsWithTwoAndAShortUsageText) {
    testutils::TempDir dir;
    // A valid input is present, so in the cases that name it the options are what is refused, and
    // the listing at the end shows that nothing was converted first.
    WritePlanet(dir.path() / "a.imq", 1);
    QStringList args;
    for (const char* a : GetParam().args) {
        args << QString::fromUtf8(a);
    }
    const RunResult run = runConvert(args, dir.path());
    EXPECT_EQ(run.exitCode, kExitUsage);
    const std::string err = text(run.err);
    EXPECT_NE(err.find(GetParam().message), std::string::npos) << err;
    EXPECT_NE(err.find("Usage: orn-convert [options] PATH..."), std::string::npos) << err;
    EXPECT_EQ(FilesBelow(dir.path()), (std::vector<std::string>{"a.imq"}));
}

// "0" is a number but out of range and "many" is no number; both must give the same message.
// MissingFormatValue puts -f last, where no argument is left for it to take. The --print-label
// cases combine it with options that ask for files.
INSTANTIATE_TEST_SUITE_P(
    Cases, Usage,
    testing::Values(
        UsageCase{"NoPath", {}, "no PATH given"},
        UsageCase{"OnlyOptions", {"-r", "-q"}, "no PATH given"},
        UsageCase{"UnknownOption", {"--frobnicate", "a.imq"}, "frobnicate"},
        UsageCase{"UnknownFormat", {"-f", "jpeg", "a.imq"}, "unknown format 'jpeg'"},
        UsageCase{"UnknownDecoder", {"--decoder", "guess", "a.imq"}, "unknown decoder 'guess'"},
        UsageCase{"MissingFormatValue", {"a.imq", "-f"}, "-f"},
        UsageCase{"ZeroJobs", {"-j", "0", "a.imq"}, "--jobs needs a whole number"},
        UsageCase{"WordJobs", {"--jobs", "many", "a.imq"}, "--jobs needs a whole number"},
        UsageCase{"PrintLabelWithOutput", {"--print-label", "-o", "x", "a.imq"}, "--print-label"},
        UsageCase{"PrintLabelWithLabel", {"--print-label", "-l", "a.imq"}, "--print-label"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

TEST(Usage, HelpAndVersion) {
    RunResult run = runConvert({"--help"});
    EXPECT_EQ(run.exitCode, kExitOk);
    // Help asked for goes to standard output and starts with the usage line; after wrong usage the
    // same line is expected in the error output.
    EXPECT_EQ(text(run.out).rfind("Usage: orn-convert [options] PATH...\n", 0), 0u)
        << text(run.out);
    for (const char* option : {"--recursive", "--format", "--output", "--label", "--print-label",
                               "--jobs", "--keep-existing", "--strict", "--quiet", "--version"}) {
        EXPECT_NE(text(run.out).find(option), std::string::npos) << option;
    }
    run = runConvert({"--version"});
    EXPECT_EQ(run.exitCode, kExitOk);
    // The whole output is compared, so this line has to change with the program's version.
    EXPECT_EQ(text(run.out), "orn-convert 1.0.0.104\n");
}

}  // namespace
