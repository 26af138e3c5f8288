// Files in the layouts real volumes hold: compressed frames placed by their
// labels, uncompressed frames with attached and detached labels, lookalikes
// that are refused, and labels that lie.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "damage.h"
#include "decodefixtures.h"
#include "pdsframe.h"
#include "pdslayouts.h"
#include "testimages.h"

namespace {

using fixtures::DecodeBytes;
using pdsenc::Bytes;
using pdsenc::Sfdu;

// Copies the string by its length, so a zero byte inside the text is kept and does not end it.
Bytes textBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A failed write is recorded as a test failure but does not stop the caller, because EXPECT_TRUE
// lets the function go on. The path comes back either way, which lets a call stand directly inside
// loader.Load(...).
std::string write(const testutils::TempDir& dir, const std::string& name, const Bytes& bytes) {
    const std::string path = dir.file(name);
    EXPECT_TRUE(testutils::writeFile(path, bytes));
    return path;
}

// Fills a frame with bytes drawn from a seeded generator, so the same seed and size give the same
// picture on every run. Neighbouring samples are unrelated, which makes the line records long when
// the differences are coded.
pdsenc::Image noiseSizedFrame(std::uint64_t seed, int width, int height) {
    pdsenc::Random rng(seed);
    pdsenc::Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::uint8_t& p : image.pixels) {
        // The shift by 56 drops the low bits and keeps what lies above them, which the cast
        // narrows to one byte.
        p = static_cast<std::uint8_t>(rng.next() >> 56);
    }
    return image;
}

// The same records with a label that places nothing: `label` without its pointers.
pdsenc::FileParts withoutPointers(const pdsenc::FileParts& parts,
                                  const std::vector<std::string>& label) {
    // Everything but the label is copied unchanged. The label is rebuilt from the `label`
    // argument, not from parts.label, so a change made to parts.label beforehand does not reach
    // the result.
    pdsenc::FileParts plain = parts;
    plain.label.clear();
    for (const std::string& line : label) {
        // Reading index 0 of an empty line is allowed and gives a zero character, so empty lines
        // are kept like the others.
        if (line[0] != '^') {
            plain.label.push_back(line);
        }
    }
    return plain;
}

// Looks for the words anywhere inside a note, so a test can name the telling part and leave the
// rest of the wording free.
bool hasNote(const std::vector<std::string>& notes, const std::string& words) {
    for (const std::string& n : notes) {
        if (n.find(words) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// ---- compressed frames placed by their labels ------------------------------

class StandardLayout : public testing::TestWithParam<Sfdu> {};

// Decodes the same records twice, once with the pointers in the label and once without them, and
// asks for the same picture and the same number of code table leaves. The records themselves do
// not differ between the two files, so a difference in the result can come only from how they were
// found.
TEST_P(StandardLayout, PointersGiveExactlyWhatTheFixedSequenceGives) {
    const pdsenc::Image image = pdsenc::PlanetImage(7);
    std::vector<std::string> label;
    const pdsenc::FileParts parts =
        pdsenc::EncodeLabelledFrame(pdsenc::StandardFramePlan(image, GetParam()), &label);

    fixtures::Frame placed(0xAA);
    // One decoder serves both decodes, so the second also shows that nothing from the first, such
    // as its pointers or code table, carries over.
    PdsDecoder decoder;
    const auto byPointers = DecodeBytes(pdsenc::Serialize(parts), placed, decoder);
    // This check and its opposite on the second decode keep the comparison meaningful: if both
    // files were read by the same route, equal pictures would say nothing about the other one.
    EXPECT_TRUE(byPointers.report.byPointers);
    EXPECT_TRUE(byPointers.report.notes.empty());
    EXPECT_EQ(placed.pixels, image.pixels);
    EXPECT_EQ(DamageSummary(byPointers.report), "");

    const pdsenc::FileParts plain = withoutPointers(parts, label);
    fixtures::Frame fixed(0xAA);
    const auto bySequence = DecodeBytes(pdsenc::Serialize(plain), fixed, decoder);
    EXPECT_FALSE(bySequence.report.byPointers);
    EXPECT_EQ(fixed.pixels, placed.pixels);
    EXPECT_EQ(bySequence.report.leaves, byPointers.report.leaves);
    EXPECT_EQ(bySequence.report.lines, 800);
}

INSTANTIATE_TEST_SUITE_P(FirstLines, StandardLayout,
                         testing::Values(Sfdu::None, Sfdu::Older, Sfdu::Later),
                         [](const testing::TestParamInfo<Sfdu>& info) {
                             // None leaves the switch by break and takes the name after it, so the
                             // function returns a string on every path. GoogleTest needs these
                             // names to be unique within the suite and made of letters, digits and
                             // underscores.
                             switch (info.param) {
                                 case Sfdu::Older:
                                     return std::string("OlderSfdu");
                                 case Sfdu::Later:
                                     return std::string("LaterSfdu");
                                 case Sfdu::None:
                                     break;
                             }
                             return std::string("VersionId");
                         });

// Writes one labelled frame of 1204 x 1056 to disk for each test, and keeps the source image so
// that the decoded samples can be compared with it. GoogleTest builds a new fixture object for
// every test, so a test may change the file without touching the others.
class MarsFrame : public testing::Test {
protected:
    void SetUp() override {
        image = pdsenc::PlanetImageSized(11, 1204, 1056);
        path = write(dir, "F123A45.IMQ",
                     pdsenc::Serialize(pdsenc::EncodeLabelledFrame(pdsenc::MarsFramePlan(image))));
    }
    testutils::TempDir dir;
    pdsenc::Image image;
    std::string path;
};

TEST_F(MarsFrame, DecodesAtItsOwnSizeThroughItsPointers) {
    FrameLoader loader;
    Frame frame;
    const LoadResult result = loader.Load(path, frame);
    // The kind is asserted before anything else, because the size, samples and report mean little
    // if the file was refused. The reason is printed to show why.
    ASSERT_EQ(result.description.kind, FileKind::Compressed) << result.reason();
    EXPECT_EQ(frame.width, 1204);
    EXPECT_EQ(frame.height, 1056);
    EXPECT_EQ(frame.levels, image.pixels);
    EXPECT_EQ(result.damage, "");
    EXPECT_TRUE(result.report.byPointers);
    EXPECT_EQ(result.report.lines, 1056);

    const FileDescription& d = result.description;
    EXPECT_EQ(d.labelPlace, LabelPlace::Records);
    EXPECT_EQ(d.labelRecords, 60);
    EXPECT_EQ(d.recordBytes, 1204);
    EXPECT_EQ(d.lines, 1056);
    EXPECT_EQ(d.samples, 1204);
    EXPECT_EQ(d.encoding, "HUFFMAN_FIRST_DIFFERENCE");
    // Names and locations are gathered into one list so that a single comparison covers the order
    // of the objects and also fails on an extra or missing one.
    std::vector<std::pair<std::string, std::int64_t>> objects;
    for (const ObjectPlace& o : d.objects) {
        objects.emplace_back(o.name, o.location);
    }
    // Locations count records from 1, so the histogram at 61 follows the 60 label records
    // directly. The encoding histogram takes records 62 and 63, and the line header table takes
    // one record for each line: 65 + 1056 = 1121, where the image begins.
    EXPECT_EQ(objects,
              (std::vector<std::pair<std::string, std::int64_t>>{{"IMAGE_HISTOGRAM", 61},
                                                                 {"ENCODING_HISTOGRAM", 62},
                                                                 {"ENGINEERING_TABLE", 64},
                                                                 {"LINE_HEADER_TABLE", 65},
                                                                 {"IMAGE", 1121}}));
    EXPECT_EQ(d.label.findIn("IMAGE", "SAMPLE_BIT_MASK")->value.integer, 254);
    // The END record closed the label records: it reads as a whole label.
    EXPECT_TRUE(d.label.endFound);
    // The message after << is built only when the check fails, that is when the list has an entry,
    // so front() is not called on an empty list.
    EXPECT_TRUE(d.label.problems.empty()) << d.label.problems.front().message;
}

TEST_F(MarsFrame, TheFixedBitmapGetsItsTopLeftCorner) {
    // Through the 800 x 800 bitmap every decode of the browser used to go
    // into: the frame's own lines and samples, cut at the bitmap's edges.
    fixtures::Frame frame(0xAA);
    PdsDecoder decoder;
    DecodeReport report;
    // An empty string is the decoder's answer for success; any other text is the error, which the
    // failed assertion then prints.
    ASSERT_EQ(decoder.LoadPdsImage(path, frame.target(), &report), "");
    for (int y = 0; y < kImageHeight; ++y) {
        // Compares one bitmap row with the start of the matching image row. The image row is
        // longer (1204 samples), and what lies beyond the bitmap's width is left out of the
        // comparison.
        ASSERT_TRUE(std::equal(frame.pixels.begin() + y * kImageWidth,
                               frame.pixels.begin() + (y + 1) * kImageWidth, image.row(y)))
            << "row " << y;
    }
    // The report counts the lines of the frame, not those that fit the bitmap, so it still says
    // 1056 although the bitmap takes fewer rows.
    EXPECT_EQ(report.lines, 1056);
}

// ---- uncompressed frames ---------------------------------------------------

TEST(Uncompressed, BrowseImageInFixedLengthRecords) {
    testutils::TempDir dir;
    const pdsenc::Image image = pdsenc::PlanetImageSized(3, 300, 264);
    const std::string path = write(dir, "F123A45.IBG", pdsenc::BrowseImageFile(image));
    FrameLoader loader;
    Frame frame;
    const LoadResult result = loader.Load(path, frame);
    ASSERT_EQ(result.description.kind, FileKind::Uncompressed) << result.reason();
    EXPECT_EQ(result.description.labelPlace, LabelPlace::Attached);
    // The offset is in bytes: eleven records of 300 bytes, one record being as long as an image
    // line, come before the samples, so the image begins at byte 3300.
    EXPECT_EQ(result.description.imageOffset, 11 * 300);
    EXPECT_EQ(frame.width, 300);
    EXPECT_EQ(frame.height, 264);
    // An 8-bit frame keeps no separate samples. Its levels are the file's own values, not
    // stretched, which is why they can be compared directly with the source pixels.
    EXPECT_FALSE(frame.hasSamples());
    EXPECT_EQ(frame.levels, image.pixels);
    EXPECT_EQ(result.damage, "");
    // The label as shown ends with its END line; the padding is not part of it.
    const std::string& label = result.label();
    // The last five characters are END and its line ending. A single padding blank kept after them
    // would shift the compared tail and fail the check.
    EXPECT_EQ(label.substr(label.size() - 5), "END\r\n");
}

// One sample format to write and read back. prefix and suffix are bytes around the samples of each
// line, and lo and hi are the range handed to PlanetValues. Byte order makes no difference to the
// 8-bit cases, where a sample is a single byte.
struct RawCase {
    const char* name;
    int bits;
    bool isSigned;
    bool bigEndian;
    int prefix;
    int suffix;
    std::int32_t lo;
    std::int32_t hi;
};

// Builds the file description from the test parameter and holds the comparison shared by the
// detached and the attached label tests, so both are held to the same values.
class RawFrames : public testing::TestWithParam<RawCase> {
protected:
    pdsenc::RawFramePlan plan() const {
        const RawCase& c = GetParam();
        pdsenc::RawFramePlan s;
        // Width and height differ and are both odd, so swapped axes or a wrong line length show up
        // as wrong samples instead of passing by symmetry.
        s.width = 37;
        s.height = 23;
        s.bits = c.bits;
        s.isSigned = c.isSigned;
        s.bigEndian = c.bigEndian;
        s.prefixBytes = c.prefix;
        s.suffixBytes = c.suffix;
        s.values = pdsenc::PlanetValues(5, s.width, s.height, c.lo, c.hi);
        return s;
    }

    // 8-bit samples are read unsigned whatever type the label gives them.
    static std::int32_t asRead(const pdsenc::RawFramePlan& s, std::int32_t written) {
        // Masking turns a negative value into the unsigned reading of the same byte: -128 becomes
        // 128 and -1 becomes 255. Wider samples pass through unchanged.
        return s.bits == 8 ? (written & 0xFF) : written;
    }

    // Checks the size, the format, every sample, the range and the levels against the plan. An
    // ASSERT that fails here returns from this function only; the calling test goes on with its
    // next statement.
    void expectValues(const Frame& frame, const pdsenc::RawFramePlan& s) {
        ASSERT_EQ(frame.width, s.width);
        ASSERT_EQ(frame.height, s.height);
        EXPECT_EQ(frame.bits, s.bits);
        // The frame calls itself signed only for samples wider than 8 bits, so the S8 case expects
        // false although its label says signed.
        EXPECT_EQ(frame.isSigned, s.isSigned && s.bits > 8);
        // Both start at the opposite end of the range, so the first sample replaces them. They are
        // worked out from the values after asRead, since the frame's range must describe the
        // samples as read and not as written.
        std::int32_t least = std::numeric_limits<std::int32_t>::max();
        std::int32_t most = std::numeric_limits<std::int32_t>::min();
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                const std::int32_t v =
                    asRead(s, s.values[static_cast<std::size_t>(y * s.width + x)]);
                least = std::min(least, v);
                most = std::max(most, v);
                ASSERT_EQ(frame.value(x, y), v) << x << "," << y;
            }
        }
        EXPECT_EQ(frame.minValue, least);
        EXPECT_EQ(frame.maxValue, most);
        if (frame.hasSamples()) {
            // Stretched: the smallest value black, the largest white.
            EXPECT_EQ(frame.levels.front(), 0);
            // Together with the check above, this needs the first sample of the plan to stretch to
            // black and the last to white. A change to the order in which PlanetValues fills its
            // array can break both checks without any fault in the stretching.
            EXPECT_EQ(frame.levels.back(), 255);
        } else {
            // Without separate samples there is no stretch, so the first level is the first sample
            // itself.
            EXPECT_EQ(frame.levels.front(), asRead(s, s.values.front()));
        }
    }
};

// The label is written as a file of its own next to bare samples. Both ways in must find the other
// file and agree on which of the two holds the data.
TEST_P(RawFrames, DetachedLabelBesideTheData) {
    testutils::TempDir dir;
    const pdsenc::RawFramePlan s = plan();
    write(dir, "FRAME.IMG", pdsenc::RawSamples(s));
    const std::string label = write(dir, "FRAME.LBL", textBytes(pdsenc::DetachedLabel(s)));
    // Listed by its data file, or opened through the label: the same frame.
    for (const std::string& path : {dir.file("FRAME.IMG"), label}) {
        // A new loader and frame for each path keep the second load from passing on what the first
        // one left behind.
        FrameLoader loader;
        Frame frame;
        const LoadResult result = loader.Load(path, frame);
        ASSERT_EQ(result.description.kind, FileKind::Uncompressed)
            << path << ": " << result.reason();
        EXPECT_EQ(result.description.labelPlace, LabelPlace::Detached);
        // The data file is reported even when the path opened was the label, so a caller can tell
        // the two apart.
        EXPECT_EQ(result.description.dataFile, std::filesystem::path(dir.file("FRAME.IMG")));
        EXPECT_EQ(result.damage, "");
        expectValues(frame, s);
    }
}

// Here the label and the samples share one file, so the loader must find where the label stops
// before it can place the first sample. The checks on the samples are the same as for the detached
// label.
TEST_P(RawFrames, AttachedLabel) {
    testutils::TempDir dir;
    const pdsenc::RawFramePlan s = plan();
    const std::string path = write(dir, "ATTACHED.IMG", pdsenc::AttachedRawFile(s));
    FrameLoader loader;
    Frame frame;
    const LoadResult result = loader.Load(path, frame);
    ASSERT_EQ(result.description.kind, FileKind::Uncompressed) << result.reason();
    EXPECT_EQ(result.description.labelPlace, LabelPlace::Attached);
    expectValues(frame, s);
}

// The ranges reach values that a wrong reading changes: 65535 would come out as -1 if taken as
// signed, and -32768 as 32768 if taken as unsigned. The line lengths differ from the sample count
// too: U8Prefix has 12 + 37 + 3 = 52 bytes a line, and S16LsbPrefixSuffix 32 + 74 + 5 = 111. The
// 7-byte prefix of S16Msb puts its 16-bit samples at an odd offset.
INSTANTIATE_TEST_SUITE_P(
    Samples, RawFrames,
    testing::Values(RawCase{"U8", 8, false, true, 0, 0, 0, 255},
                    RawCase{"U8Prefix", 8, false, true, 12, 3, 10, 200},
                    RawCase{"S8", 8, true, true, 0, 0, -128, 127},
                    RawCase{"U16Msb", 16, false, true, 0, 0, 0, 4095},
                    RawCase{"U16Lsb", 16, false, false, 0, 0, 3, 65535},
                    RawCase{"S16Msb", 16, true, true, 7, 0, -2000, 30000},
                    RawCase{"S16LsbPrefixSuffix", 16, true, false, 32, 5, -32768, 32767}),
    [](const testing::TestParamInfo<RawCase>& info) { return std::string(info.param.name); });

// The label lies in one folder and the data in another beside it, so looking only next to the
// label cannot find the file. The search has to go up from the label's folder and down through the
// folders that the name gives.
TEST(Uncompressed, DetachedDataFoundWithoutRegardToCaseAndThroughTheVolumeTree) {
    testutils::TempDir dir;
    pdsenc::RawFramePlan s;
    s.width = 5;
    s.height = 4;
    s.values = pdsenc::PlanetValues(2, 5, 4, 0, 255);
    // The label writes upper case; the disk holds lower case.
    std::filesystem::create_directories(dir.path() / "data" / "c12xx");
    write(dir, "data/c12xx/f12.img", pdsenc::RawSamples(s));
    std::filesystem::create_directories(dir.path() / "label");
    // The folders stand in brackets with dots between them and the file name follows, so this
    // names data/c12xx/f12.img once case is disregarded.
    s.dataName = "[DATA.C12XX]F12.IMG";
    const std::string label = write(dir, "label/F12.LBL", textBytes(pdsenc::DetachedLabel(s)));
    FrameLoader loader;
    Frame frame;
    const LoadResult result = loader.Load(label, frame);
    ASSERT_EQ(result.description.kind, FileKind::Uncompressed) << result.reason();
    EXPECT_EQ(result.description.dataFile, std::filesystem::path(dir.file("data/c12xx/f12.img")));
    // Column 4 of row 3 is index 3 * 5 + 4 = 19, the last of the 20 values.
    EXPECT_EQ(frame.value(4, 3), s.values.back());
}

TEST(Uncompressed, ShortDataFileIsDamagedAndTheRestBlack) {
    testutils::TempDir dir;
    pdsenc::RawFramePlan s;
    s.width = 10;
    s.height = 6;
    // 10 x 6 samples of the same non-zero value, so a pixel that reads 0 afterwards cannot have
    // come from the file.
    s.values.assign(60, 200);
    Bytes samples = pdsenc::RawSamples(s);
    samples.resize(35);  // three whole lines and half of the fourth
    write(dir, "CUT.IMG", samples);
    // The label is made from a copy of the plan that names CUT.IMG. It still describes all six
    // lines, so label and data disagree only in length.
    write(dir, "CUT.LBL", textBytes(pdsenc::DetachedLabel([&] {
              auto named = s;
              named.dataName = "CUT.IMG";
              return named;
          }())));
    FrameLoader loader;
    Frame frame;
    const LoadResult result = loader.Load(dir.file("CUT.IMG"), frame);
    ASSERT_EQ(result.description.kind, FileKind::Uncompressed);
    EXPECT_EQ(result.report.lines, 4);
    EXPECT_TRUE(result.report.truncated);
    EXPECT_EQ(result.damage,
              "only 4 of 6 lines; 1 line yielding fewer than 10 pixels (the first is line 4); "
              "the file ends inside a record");
    // Row 3 starts at byte 30 and the file stops after byte 34, so columns 0 to 4 are real and
    // column 5 is the first one missing. Row 5 has no bytes at all.
    EXPECT_EQ(frame.value(4, 3), 200);
    EXPECT_EQ(frame.value(5, 3), 0);
    EXPECT_EQ(frame.value(0, 5), 0);
}

// ---- refused and unreadable --------------------------------------------------

struct RefusalCase {
    // Also becomes the test's name, so it may hold only letters, digits and underscores and must
    // not repeat.
    const char* name;
    std::string file;  // written under this name
    // A function instead of the bytes themselves, so the file is built when its test runs and not
    // while the tests are being registered.
    std::function<Bytes()> bytes;
    std::string besideName;  // a second file, e.g. a detached label; "" for none
    std::string besideText;
    std::string reason;  // the whole reason
};

class Refused : public testing::TestWithParam<RefusalCase> {};

// Writes the file, and a second one where the case has it, then expects a refusal with exactly the
// reason given. The whole sentence is compared, so a change of wording in the loader has to be
// made in the table of cases as well.
TEST_P(Refused, WithAReasonThatQuotesTheLabel) {
    const RefusalCase& c = GetParam();
    testutils::TempDir dir;
    const std::string path = write(dir, c.file, c.bytes());
    if (!c.besideName.empty()) {
        write(dir, c.besideName, textBytes(c.besideText));
    }
    FrameLoader loader;
    Frame frame;
    // The frame is given a size first. Without this the checks at the end would pass on a frame
    // that Load never touched; with it they show that a refused file clears the picture of the one
    // before.
    frame.reset(3, 3);
    const LoadResult result = loader.Load(path, frame);
    EXPECT_EQ(result.description.kind, FileKind::Refused);
    EXPECT_EQ(result.reason(), c.reason);
    EXPECT_FALSE(result.readable());
    EXPECT_EQ(frame.width, 0);
    EXPECT_TRUE(frame.levels.empty());
}

// Builds a file with a one-record label followed by four records of constant bytes. The pointer
// can be replaced, so that a label may name something other than an image.
std::string rawLabel(const std::vector<std::string>& image,
                     const std::string& pointer = "^IMAGE = 2") {
    std::vector<std::string> lines = {"PDS_VERSION_ID = PDS3", "RECORD_TYPE = FIXED_LENGTH",
                                      "RECORD_BYTES = 512", "LABEL_RECORDS = 1", pointer};
    lines.insert(lines.end(), image.begin(), image.end());
    std::string text = pdsenc::LabelText(lines);
    // Blanks fill the label up to its single 512-byte record, so record 2 begins at byte 512,
    // right where the data starts. A longer text would be cut here, so the lines passed in must
    // fit into what the fixed ones leave.
    text.resize(512, ' ');
    return text + std::string(512 * 4, '\x10');
}

// Gives repeatable noise whose first two bytes are both 0xFF, which is 65535 as a 16-bit length in
// either byte order. n must be at least 2, since those two bytes are overwritten after the loop.
Bytes randomBytes(std::uint64_t seed, int n) {
    pdsenc::Random rng(seed);
    Bytes out;
    for (int i = 0; i < n; ++i) {
        out.push_back(static_cast<std::uint8_t>(rng.next() >> 56));
    }
    out[0] = 0xFF;  // never a small record length
    out[1] = 0xFF;
    return out;
}

// Each case differs from a readable file in one respect, and the reason must name that one. For
// C0042.IMQ the label gives 30 lines of 100 samples and the file holds just those 3000 bytes, so
// only the encoding name stands against it. Its label is found although the two names differ in
// case.
INSTANTIATE_TEST_SUITE_P(
    Lookalikes, Refused,
    testing::Values(
        RefusalCase{"OtherCompressionAtByteZero", "F001.IMQ",
                    [] { return pdsenc::OtherCompressionFile("PREDICTIVE-7"); }, "", "",
                    "encoded as \"PREDICTIVE-7\", which ORN does not read"},
        RefusalCase{"DetachedLabelNamingOtherCompression", "C0042.IMQ",
                    [] { return randomBytes(4, 3000); }, "c0042.lbl",
                    pdsenc::LabelText({"PDS_VERSION_ID = PDS3", "RECORD_TYPE = FIXED_LENGTH",
                                       "RECORD_BYTES = 100", "^IMAGE = (\"C0042.IMQ\", 1)",
                                       "OBJECT = IMAGE", "LINES = 30", "LINE_SAMPLES = 100",
                                       "ENCODING_TYPE = 'PREVIOUS PIXEL'", "END_OBJECT = IMAGE"}),
                    "encoded as \"PREVIOUS PIXEL\", which ORN does not read"},
        RefusalCase{"RealSamples", "REAL.IMG",
                    [] {
                        // Two lines of four 32-bit samples need 32 bytes, well within the 2048
                        // that rawLabel supplies, so the sample type is the only thing to refuse.
                        return textBytes(rawLabel({"OBJECT = IMAGE", "LINES = 2",
                                                   "LINE_SAMPLES = 4", "SAMPLE_TYPE = IEEE_REAL",
                                                   "SAMPLE_BITS = 32", "END_OBJECT = IMAGE"}));
                    },
                    "", "", "samples are \"IEEE_REAL\" of 32 bits, which ORN does not read"},
        RefusalCase{"ThirtyTwoBitIntegers", "WIDE.IMG",
                    [] {
                        return textBytes(rawLabel({"OBJECT = IMAGE", "LINES = 2",
                                                   "LINE_SAMPLES = 4", "SAMPLE_TYPE = MSB_INTEGER",
                                                   "SAMPLE_BITS = 32", "END_OBJECT = IMAGE"}));
                    },
                    "", "", "samples are \"MSB_INTEGER\" of 32 bits, which ORN does not read"},
        RefusalCase{
            "FrameTooLarge", "HUGE.IMG",
            [] {
                // One side over the limit is enough: 300 samples are allowed, 10000 lines are not.
                // The data is far too short for such a frame as well, but the reason given must be
                // the size.
                return textBytes(rawLabel({"OBJECT = IMAGE", "LINES = 10000", "LINE_SAMPLES = 300",
                                           "SAMPLE_BITS = 8", "END_OBJECT = IMAGE"}));
            },
            "", "", "the frame is 300 x 10000 samples, larger than ORN reads (8192 x 8192)"},
        RefusalCase{"NoImageInTheLabel", "TABLE.IMG",
                    [] {
                        // The pointer argument replaces ^IMAGE, so the label neither points to nor
                        // describes an image, and the reason names the object that is there
                        // instead.
                        return textBytes(rawLabel(
                            {"OBJECT = TABLE", "ROWS = 3", "END_OBJECT = TABLE"}, "^TABLE = 2"));
                    },
                    "", "", "a table (TABLE), which ORN does not read"},
        RefusalCase{"SpectralCube", "CUBE.QUB",
                    [] {
                        return textBytes(
                            rawLabel({"OBJECT = SPECTRAL_QUBE", "AXES = 3",
                                      "CORE_ITEMS = (10, 5, 3)", "END_OBJECT = SPECTRAL_QUBE"},
                                     "^SPECTRAL_QUBE = 2"));
                    },
                    "", "", "a spectral cube (SPECTRAL_QUBE), which ORN does not read"},
        RefusalCase{"NoObjectAtAll", "HEADER.IMG",
                    [] {
                        // The object's name begins with IMAGE but it is not the image. Matching
                        // names by their beginning would take this header for a picture.
                        return textBytes(rawLabel(
                            {"OBJECT = IMAGE_HEADER", "BYTES = 100", "END_OBJECT = IMAGE_HEADER"},
                            "^IMAGE_HEADER = 2"));
                    },
                    "", "", "the label describes no image"},
        RefusalCase{"VicarRealSamples", "REAL.VIC",
                    [] {
                        std::string text =
                            "LBLSIZE=200             FORMAT='REAL'  TYPE='IMAGE'  "
                            "ORG='BSQ'  NL=2  NS=3  NB=1  NBB=0  NLB=0";
                        // Padded to the 200 bytes that LBLSIZE states, so the data begins where
                        // the label says. The 24 zero bytes after it are 2 lines of 3 samples at 4
                        // bytes each.
                        text.resize(200, ' ');
                        return textBytes(text + std::string(24, '\0'));
                    },
                    "", "", "samples are VICAR REAL of 32 bits, which ORN does not read"},
        RefusalCase{"FitsWithoutLabel", "ALONE.IMG",
                    [] {
                        std::string card = "SIMPLE  =                    T";
                        // A FITS header is made of blocks of 2880 bytes padded with blanks, so
                        // this is one whole block holding a single card.
                        card.resize(2880, ' ');
                        return textBytes(card);
                    },
                    "", "", "a FITS file without a PDS label beside it, which ORN does not read"},
        RefusalCase{"ImgWithoutAnyLabel", "BARE.IMG", [] { return randomBytes(9, 4096); }, "", "",
                    "no label: neither at the start of the file nor in a .LBL file beside it"},
        RefusalCase{"CompressedFrameNamingAnotherEncoding", "DCT.IMQ",
                    [] {
                        std::vector<std::string> label = pdsenc::SampleLabel("DCT", 20);
                        // Only the label's ENCODING_TYPE line changes; the records are still those
                        // of a picture EncodeFile wrote. The refusal must therefore come from the
                        // name, before a decode that could succeed is accepted.
                        for (std::string& line : label) {
                            if (line.find("ENCODING_TYPE") != std::string::npos) {
                                line = "  ENCODING_TYPE = \"DCT-8X8\"";
                            }
                        }
                        return pdsenc::EncodeFile(pdsenc::PlanetImage(1), label);
                    },
                    "", "", "encoded as \"DCT-8X8\", which ORN does not read"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Bytes that hold no label record and from which no picture decodes are not
// an image at all, whatever the file is called; a real label over missing
// data is a damaged image.
TEST(NotAnImage, RandomBytesAndEmptyFilesAreRefusedWithoutTheirBytesAsLabel) {
    testutils::TempDir dir;
    FrameLoader loader;
    Frame frame;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        pdsenc::Random rng(seed);
        // The lengths run from 1997 to 40880 bytes, so the files end at many different places.
        // Unlike in randomBytes the first bytes are left as drawn, so short record lengths may
        // turn up.
        Bytes bytes(static_cast<std::size_t>(1000 + seed * 997));
        for (std::uint8_t& b : bytes) {
            b = static_cast<std::uint8_t>(rng.next() >> 56);
        }
        const std::string path = write(dir, "NOISE" + std::to_string(seed) + ".imq", bytes);
        // The same loader and frame serve every file, so a label or picture left over from an
        // earlier one would show in the checks below.
        const LoadResult result = loader.Load(path, frame);
        EXPECT_EQ(result.description.kind, FileKind::Refused) << "seed " << seed;
        EXPECT_EQ(result.reason(), "not a PDS image") << "seed " << seed;
        EXPECT_EQ(result.label(), "") << "seed " << seed;
        EXPECT_EQ(frame.width, 0) << "seed " << seed;
    }
    // The names differ in extension and case, because an empty file must get the same answer
    // whichever kind of image its name suggests.
    for (const char* name : {"EMPTY.IMQ", "empty.ibg", "EMPTY.IMG"}) {
        const LoadResult result = loader.Load(write(dir, name, {}), frame);
        EXPECT_EQ(result.description.kind, FileKind::Refused) << name;
        EXPECT_EQ(result.reason(), "empty file") << name;
        EXPECT_EQ(result.label(), "") << name;
    }
}

TEST(NotAnImage, ARealLabelOverMissingDataIsDamaged) {
    testutils::TempDir dir;
    pdsenc::FileParts parts =
        pdsenc::EncodeImage(pdsenc::PlanetImage(3), pdsenc::SampleLabel("CUT", 20));
    // Only the label's records go into the file, with no histograms and no line records behind
    // them.
    Bytes labelOnly;
    for (const std::string& line : parts.label) {
        pdsenc::AppendRecord(labelOnly, line);
    }
    // This END closes the label properly, so the missing picture is the only thing wrong with the
    // file.
    pdsenc::AppendRecord(labelOnly, std::string_view("END"));
    FrameLoader loader;
    Frame frame;
    const LoadResult result = loader.Load(write(dir, "CUT.IMQ", labelOnly), frame);
    // This is the other side of the noise test: no line can be decoded here either, but the label
    // was read, so the file counts as an image and its text can be shown.
    ASSERT_EQ(result.description.kind, FileKind::Compressed);
    EXPECT_TRUE(result.damaged());
    EXPECT_NE(result.label().find("CUT"), std::string::npos);
}

// A file whose label record is spoilt but whose records still decode stays
// an image, damaged.
TEST(NotAnImage, ASpoiltFirstRecordOverGoodRecordsIsStillAnImage) {
    testutils::TempDir dir;
    const pdsenc::Image image = pdsenc::PlanetImage(4);
    // The label is a single record of control characters. It holds no pointers and no stated size,
    // so the picture can only be found by the fixed order of the records.
    pdsenc::FileParts parts = pdsenc::EncodeImage(image, {"\x01\x02\x03"});
    FrameLoader loader;
    Frame frame;
    const LoadResult result =
        loader.Load(write(dir, "SPOILT.IMQ", pdsenc::Serialize(parts)), frame);
    ASSERT_EQ(result.description.kind, FileKind::Compressed) << result.reason();
    EXPECT_EQ(frame.levels, image.pixels);
}

// A plain TEST, which does not use the parameterised class of the same name. GoogleTest lists that
// one as Lookalikes/Refused, so the two suites stay apart.
TEST(Refused, DetachedLabelWhoseDataFileIsMissing) {
    testutils::TempDir dir;
    pdsenc::RawFramePlan s;
    s.width = 4;
    s.height = 2;
    s.values.assign(8, 1);
    s.dataName = "GONE.IMG";
    // Only the label is written. The file it names is never created, and the reason must quote
    // that name as the label gives it.
    const std::string label = write(dir, "GONE.LBL", textBytes(pdsenc::DetachedLabel(s)));
    FrameLoader loader;
    Frame frame;
    const LoadResult result = loader.Load(label, frame);
    EXPECT_EQ(result.description.kind, FileKind::Refused);
    EXPECT_EQ(result.reason(), "the image's data file \"GONE.IMG\" is missing");
    // The label itself was read and is there to show.
    EXPECT_NE(result.label().find("GONE.IMG"), std::string::npos);
}

TEST(Unreadable, MissingFilesAndFoldersSayWhy) {
    testutils::TempDir dir;
    // The folder has the extension of an image, so its name alone does not give it away.
    std::filesystem::create_directory(dir.path() / "folder.imq");
    FrameLoader loader;
    Frame frame;
    EXPECT_EQ(loader.Load(dir.file("missing.imq"), frame).reason(), "no such file");
    const LoadResult folder = loader.Load(dir.file("folder.imq"), frame);
    // Unreadable is kept apart from Refused: here there was no file content to judge, whereas a
    // refused file was looked at and turned down.
    EXPECT_EQ(folder.description.kind, FileKind::Unreadable);
    EXPECT_EQ(folder.reason(), "not a regular file");
}

// ---- labels that lie -------------------------------------------------------

pdsenc::FileParts standardParts(std::vector<std::string>* label) {
    // Several tests compare their result with PlanetImage(2), so this number and theirs must
    // change together. `label` receives the label's lines, which withoutPointers needs.
    return pdsenc::EncodeLabelledFrame(pdsenc::StandardFramePlan(pdsenc::PlanetImage(2)), label);
}

// Replaces every label line that begins with `start`, indentation included. If no line does,
// nothing changes and nothing is reported, so `start` must match the encoder's text. The number of
// records stays the same, so the other pointers still point to the right places.
void replaceLine(pdsenc::FileParts& parts, const std::string& start, const std::string& line) {
    for (std::string& l : parts.label) {
        if (l.rfind(start, 0) == 0) {
            l = line;
        }
    }
}

TEST(LyingLabel, ImagePointerPastTheEndDecodesNothingAndSaysSo) {
    std::vector<std::string> label;
    pdsenc::FileParts parts = standardParts(&label);
    // The blank after ^IMAGE matters: without it the line for ^IMAGE_HISTOGRAM would match and be
    // overwritten too.
    replaceLine(parts, "^IMAGE ", "^IMAGE = 99999");
    fixtures::Frame frame(0xAA);
    PdsDecoder decoder;
    const auto d = DecodeBytes(pdsenc::Serialize(parts), frame, decoder);
    // A pointer past the end does not send the decoder back to the fixed sequence, although the
    // line records are still in the file. Compare the pointer into the label further down, which
    // does.
    EXPECT_EQ(d.report.lines, 0);
    EXPECT_TRUE(hasNote(d.report.notes, "^IMAGE points past the end of the file"));
    // The count of lines is expected as the first damage message, ahead of whatever else is
    // reported.
    EXPECT_EQ(DescribeDamage(d.report).front(), "only 0 of 800 lines");
    EXPECT_TRUE(NothingDecoded(d.report));
}

TEST(LyingLabel, MoreLinesThanRecordsIsDamage) {
    testutils::TempDir dir;
    std::vector<std::string> label;
    pdsenc::FileParts parts = standardParts(&label);
    // "  LINES" does not match the LINE_SAMPLES line, since the two part at the fifth letter.
    replaceLine(parts, "  LINES", "  LINES = 900");
    const std::string path = write(dir, "LONG.IMQ", pdsenc::Serialize(parts));
    FrameLoader loader;
    Frame frame;
    const LoadResult result = loader.Load(path, frame);
    ASSERT_EQ(result.description.kind, FileKind::Compressed);
    // The frame takes the height the label states, and the records fill what they can: 800 rows of
    // picture, then 100 rows without data. Without pointers the records would win instead, as
    // StatedSizeWithoutPointers shows.
    EXPECT_EQ(frame.height, 900);
    EXPECT_EQ(result.damage, "only 800 of 900 lines");
    const pdsenc::Image image = pdsenc::PlanetImage(2);
    // Compares as many levels as the source image has, which are the first 800 rows; the frame
    // itself is longer.
    EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.end(), frame.levels.begin()));
    EXPECT_EQ(frame.levels.back(), 0);  // the missing lines are black
}

TEST(LyingLabel, PointerIntoTheLabelFallsBackToTheFixedSequence) {
    std::vector<std::string> label;
    pdsenc::FileParts parts = standardParts(&label);
    // Record 3 lies among the label's own records, so it cannot be a histogram. The pointer is
    // passed over with a note, and the picture must still come out whole.
    replaceLine(parts, "^ENCODING_HISTOGRAM", "^ENCODING_HISTOGRAM = 3");
    fixtures::Frame frame(0xAA);
    PdsDecoder decoder;
    const auto d = DecodeBytes(pdsenc::Serialize(parts), frame, decoder);
    EXPECT_TRUE(hasNote(d.report.notes, "^ENCODING_HISTOGRAM points into the label"));
    EXPECT_EQ(frame.pixels, pdsenc::PlanetImage(2).pixels);
}

// ---- labels that would steer the reading wrong ------------------------------

// The ENCODING_TYPE line of a label replaced by `line` (bytes, zeros kept).
std::vector<std::string> withEncodingLine(std::vector<std::string> label, const std::string& line) {
    // The label arrives by value, so the caller's copy is untouched. The words are searched for
    // anywhere in the line, because the line is indented. A replacement without ENCODING_TYPE in
    // it removes the statement altogether, which one test below relies on.
    for (std::string& l : label) {
        if (l.find("ENCODING_TYPE") != std::string::npos) {
            l = line;
        }
    }
    return label;
}

struct EncodingCase {
    const char* name;
    std::string line;    // the label's ENCODING_TYPE record
    std::string damage;  // the whole damage summary of the file
};

class EncodingValue : public testing::TestWithParam<EncodingCase> {};

// Every name of the coding, and every damaged value, reads the picture as its
// records hold it; only damage is told.
TEST_P(EncodingValue, NeverMakesTheRecordsReadWorse) {
    const EncodingCase& c = GetParam();
    const pdsenc::Image image = pdsenc::PlanetImage(5);
    std::vector<std::string> label = withEncodingLine(pdsenc::SampleLabel("ENC", 20), c.line);
    // The name is a plain character pointer, so it is made a string first; comparing the pointers
    // would not compare the text.
    if (std::string(c.name) == "ZeroByteAfterTheEquals") {
        // The record after the damaged one is words, not a statement.
        auto at = std::find(label.begin(), label.end(), c.line);
        // The zero byte leaves nothing after the equals sign, so the reader takes the first word
        // of the next record as the value. That is where BLEMISH in the expected damage comes
        // from.
        label.insert(at + 1, "  BLEMISH CORRECTED");
    }
    testutils::TempDir dir;
    const std::string path = write(dir, "ENC.IMQ", pdsenc::EncodeFile(image, label));
    FrameLoader loader;
    Frame frame;
    const LoadResult result = loader.Load(path, frame);
    ASSERT_EQ(result.description.kind, FileKind::Compressed) << result.reason();
    EXPECT_EQ(frame.levels, image.pixels);
    EXPECT_EQ(result.damage, c.damage);
    // --info tells what was made of the value.
    const std::string info = DescriptionText(loader.Describe(path));
    // Both sides are true or both are false: a case without damage must have no such note, and a
    // case with damage must have one. This also holds Describe to the same judgement as Load.
    EXPECT_EQ(c.damage.empty(), info.find("note: ENCODING_TYPE") == std::string::npos) << info;
}

// The wrong letters are each one bit away from the right one: B is F with one bit cleared, and
// \xC6 is F with the top bit set, shown as ? in the message. Strings with a zero byte need their
// length stated (45 and 43), or they would end at the zero. Where the zero falls inside the
// quotes, the closing quote is lost and the value runs on into the next records.
INSTANTIATE_TEST_SUITE_P(
    Names, EncodingValue,
    testing::Values(
        EncodingCase{"Standard", "  ENCODING_TYPE = HUFFMAN_FIRST_DIFFERENCE", ""},
        EncodingCase{"WordsReordered", "  ENCODING_TYPE = FIRST_DIFFERENCE_HUFFMAN", ""},
        EncodingCase{"LowerCaseHyphens", "  ENCODING_TYPE = \"first-difference huffman\"", ""},
        EncodingCase{"MixedBlanks", "  ENCODING_TYPE = 'Difference_Huffman First'", ""},
        EncodingCase{"OneLetterWrong", "  ENCODING_TYPE = \"HUFFMAN_FIRST_DIFFERENCD\"",
                     "ENCODING_TYPE = \"HUFFMAN_FIRST_DIFFERENCD\" read as a damaged spelling of "
                     "HUFFMAN_FIRST_DIFFERENCE"},
        EncodingCase{"FlippedBitToALetter", "  ENCODING_TYPE = HUBFMAN_FIRST_DIFFERENCE",
                     "ENCODING_TYPE = HUBFMAN_FIRST_DIFFERENCE read as a damaged spelling of "
                     "HUFFMAN_FIRST_DIFFERENCE"},
        EncodingCase{"FlippedBitToBinary", "  ENCODING_TYPE = \"HUFFMAN_\xC6IRST_DIFFERENCE\"",
                     "ENCODING_TYPE = \"HUFFMAN_?IRST_DIFFERENCE\" cannot be read as a name; "
                     "taken as not stated"},
        EncodingCase{"ZeroByteInsideTheQuotes",
                     std::string("  ENCODING_TYPE = \"HUFFMAN_FI\0RST_DIFFERENCE\"", 45),
                     "ENCODING_TYPE = \"HUFFMAN_FI END_OBJECT = IMAGE N... cannot be read as a "
                     "name; "
                     "taken as not stated"},
        EncodingCase{"ZeroByteAfterTheEquals",
                     std::string("  ENCODING_TYPE =\0 HUFFMAN_FIRST_DIFFERENCE", 43),
                     "ENCODING_TYPE = BLEMISH cannot be read as a name; taken as not stated"}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

// Marks the limit of what passes for a damaged spelling. HUFFMAN_FIRST lacks a whole word and the
// second name has others in it, so each counts as a different coding and not as a misprint.
TEST(EncodingValue, OtherCompressionsAreStillRefusedByName) {
    testutils::TempDir dir;
    FrameLoader loader;
    Frame frame;
    for (const std::string name : {"HUFFMAN_FIRST", "\"HUFFMAN_SECOND_DIFFERENCE_X\"", "DCT"}) {
        // Every pass writes over the same file, so the loader must read it again and not answer
        // from what it saw at that path before.
        const std::string path =
            write(dir, "OTHER.IMQ",
                  pdsenc::EncodeFile(
                      pdsenc::PlanetImage(1),
                      withEncodingLine(pdsenc::SampleLabel("O", 20), "  ENCODING_TYPE = " + name)));
        const LoadResult result = loader.Load(path, frame);
        EXPECT_EQ(result.description.kind, FileKind::Refused) << name;
        EXPECT_NE(result.reason().find("which ORN does not read"), std::string::npos) << name;
    }
}

// Only the image object's ENCODING_TYPE speaks for the image.
TEST(EncodingValue, AnotherObjectsEncodingSaysNothingOfTheImage) {
    const pdsenc::Image image = pdsenc::PlanetImage(6);
    // The image object states no encoding; the table's is the only one.
    std::vector<std::string> label =
        withEncodingLine(pdsenc::SampleLabel("TAB", 13), "  SAMPLE_TYPE = UNSIGNED_INTEGER");
    const std::vector<std::string> table = {"OBJECT = TABLE", "  ROWS = 3",
                                            "  ENCODING_TYPE = \"ASCII\"", "END_OBJECT = TABLE"};
    // The table goes in whole, so its ENCODING_TYPE stands inside its own object. A search of the
    // label that ignored objects would find "ASCII" and take it for the image's coding.
    label.insert(label.begin() + 3, table.begin(), table.end());
    testutils::TempDir dir;
    FrameLoader loader;
    Frame frame;
    const LoadResult result =
        loader.Load(write(dir, "TAB.IMQ", pdsenc::EncodeFile(image, label)), frame);
    ASSERT_EQ(result.description.kind, FileKind::Compressed) << result.reason();
    EXPECT_EQ(frame.levels, image.pixels);
    EXPECT_EQ(result.damage, "");
}

class HistogramRecordLengths : public testing::TestWithParam<std::vector<int>> {};

// Pointers that state the standard layout place the encoding histogram in the
// fixed slots, exactly as the same records without pointers are read.
TEST_P(HistogramRecordLengths, PlacedByPointersAsInTheFixedSequence) {
    std::vector<std::string> label;
    pdsenc::FileParts parts = standardParts(&label);
    const pdsenc::Image image = pdsenc::PlanetImage(2);
    // The same frequencies as the encoder's, split into records of the lengths under test. Only
    // the division changes, not the counts.
    parts.encodingHistogram =
        pdsenc::HistogramRecords(pdsenc::DifferenceFrequencies(image), GetParam());
    // There must be three records even when one is empty, because the pointers count records: one
    // fewer would shift everything after the histogram.
    ASSERT_EQ(parts.encodingHistogram.size(), 3u);
    PdsDecoder decoder;
    fixtures::Frame placed(0xAA);
    const auto byPointers = DecodeBytes(pdsenc::Serialize(parts), placed, decoder);
    EXPECT_TRUE(byPointers.report.byPointers);

    const pdsenc::FileParts plain = withoutPointers(parts, label);
    fixtures::Frame fixed(0xAA);
    const auto bySequence = DecodeBytes(pdsenc::Serialize(plain), fixed, decoder);
    // Only agreement between the two routes is asked for. A split that the decoder reads with
    // damage still passes, as long as both routes give the same picture, leaves and damage text.
    EXPECT_EQ(placed.pixels, fixed.pixels);
    EXPECT_EQ(byPointers.report.leaves, bySequence.report.leaves);
    EXPECT_EQ(DamageSummary(byPointers.report), DamageSummary(bySequence.report));
}

// Each set adds up to 2044 bytes, for example 835 + 837 + 372, so every one holds the whole
// histogram. The last two have an empty record at the end or at the start.
INSTANTIATE_TEST_SUITE_P(Sizes, HistogramRecordLengths,
                         testing::Values(std::vector<int>{835, 837, 372},
                                         std::vector<int>{837, 835, 372},
                                         std::vector<int>{836, 836, 372},
                                         std::vector<int>{836, 1208, 0},
                                         std::vector<int>{0, 836, 1208}));

// Sets the size the records really hold against the size the label states, and gives the size that
// must win together with the damage text that explains it.
struct FrameSizeCase {
    const char* name;
    int width;  // of the frame the records hold
    int height;
    std::string lines;  // the label's LINES and LINE_SAMPLES records
    std::string samples;
    int keptWidth;  // the frame read
    int keptHeight;
    std::string damage;
};

class StatedSizeWithoutPointers : public testing::TestWithParam<FrameSizeCase> {};

// Without pointers the records are the fixed sequence: a stated size is kept
// only where the records agree with it.
TEST_P(StatedSizeWithoutPointers, KeptOnlyWhereTheRecordsAgree) {
    const FrameSizeCase& c = GetParam();
    const pdsenc::Image image = pdsenc::PlanetImageSized(8, c.width, c.height);
    std::vector<std::string> label = pdsenc::SampleLabel("SIZE", 13);
    for (std::string& l : label) {
        // Both lines are rewritten even when they state the true size, so the label always says
        // exactly what the case gives.
        if (l.rfind("  LINES", 0) == 0) {
            l = c.lines;
        } else if (l.rfind("  LINE_SAMPLES", 0) == 0) {
            l = c.samples;
        }
    }
    testutils::TempDir dir;
    FrameLoader loader;
    Frame frame;
    const LoadResult result =
        loader.Load(write(dir, "SIZE.IMQ", pdsenc::EncodeFile(image, label)), frame);
    ASSERT_EQ(result.description.kind, FileKind::Compressed) << result.reason();
    EXPECT_EQ(frame.width, c.keptWidth);
    EXPECT_EQ(frame.height, c.keptHeight);
    EXPECT_EQ(result.damage, c.damage);
    // Levels can be compared one for one only if the frame came out at its true size. That is so
    // in every case listed; the condition serves a case that would keep another size.
    if (c.keptWidth == c.width && c.keptHeight == c.height) {
        EXPECT_EQ(frame.levels, image.pixels);
    }
}

// In the first case the zero byte cuts LINES = 800 down to LINES = 1. The blank after \0 is
// needed, since \000 would be read as one character, and the length of 15 keeps the text behind
// the zero. Where both sizes are wrong, the message about samples comes before the one about
// lines. The last two cases show that an unusual size is kept without complaint if the records
// bear it out.
INSTANTIATE_TEST_SUITE_P(
    Sizes, StatedSizeWithoutPointers,
    testing::Values(
        FrameSizeCase{"LinesCutByAZeroByte", 800, 800, std::string("  LINES = 1\0 00", 15),
                      "  LINE_SAMPLES = 800", 800, 800,
                      "LINES = 1 in the label, but the file holds 800 line records; read 800 "
                      "lines"},
        FrameSizeCase{"SamplesCut", 800, 800, "  LINES = 800", "  LINE_SAMPLES = 80", 800, 800,
                      "LINE_SAMPLES = 80 in the label, but the lines give 800 samples; read 800 "
                      "wide"},
        FrameSizeCase{"BothCut", 800, 800, "  LINES = 80", "  LINE_SAMPLES = 8", 800, 800,
                      "LINE_SAMPLES = 8 in the label, but the lines give 800 samples; read 800 "
                      "wide; LINES = 80 in the label, but the file holds 800 line records; read "
                      "800 lines"},
        FrameSizeCase{"TrueSmallerFrame", 640, 500, "  LINES = 500", "  LINE_SAMPLES = 640", 640,
                      500, ""},
        FrameSizeCase{"TrueWiderFrame", 1000, 30, "  LINES = 30", "  LINE_SAMPLES = 1000", 1000, 30,
                      ""}),
    [](const testing::TestParamInfo<FrameSizeCase>& info) { return std::string(info.param.name); });

// Every line of a frame one sample wide is complete in its first byte, so
// its encoding histogram is all zeros: no code table is needed.
TEST(OneSampleWide, DecodesWithAnEmptyCodeTable) {
    const pdsenc::Image image = noiseSizedFrame(3, 1, 5);
    pdsenc::FileParts parts = pdsenc::EncodeLabelledFrame(pdsenc::StandardFramePlan(image));
    // Replaces the encoder's histogram with one whose counts are all zero, so no code can be built
    // from it.
    parts.encodingHistogram = pdsenc::HistogramRecords(pdsenc::Frequencies{});
    testutils::TempDir dir;
    FrameLoader loader;
    Frame frame;
    const LoadResult result = loader.Load(write(dir, "ONE.IMQ", pdsenc::Serialize(parts)), frame);
    ASSERT_EQ(result.description.kind, FileKind::Compressed) << result.reason();
    // No leaves and yet no damage: an empty table is a fault only where a line has something left
    // to decode. NothingDecoded must not judge by the leaves alone either.
    EXPECT_EQ(result.report.leaves, 0);
    EXPECT_EQ(result.damage, "");
    EXPECT_FALSE(NothingDecoded(result.report));
    EXPECT_EQ(frame.levels, image.pixels);
}

// ---- the record reader at the end of a file ----------------------------------

TEST(RecordReader, ALengthCutShortStillCountsAsItsHeaderSays) {
    // A record announced as 10 bytes of which only "END" arrived is label
    // text, not the end of the label; the end of the file then adds its empty
    // line.
    Bytes bytes;
    pdsenc::AppendRecord(bytes, std::string("A = 1"));
    // Writes only the length header. Three of the ten announced bytes follow, so the file stops in
    // the middle of the record.
    pdsenc::AppendLength(bytes, 10);
    bytes.insert(bytes.end(), {'E', 'N', 'D'});
    fixtures::Frame frame(0xAA);
    PdsDecoder decoder;
    auto d = DecodeBytes(bytes, frame, decoder);
    EXPECT_EQ(d.label, "A = 1\r\nEND\r\n\r\n");
    // The text reads END, but the record was announced as longer, so it does not close the label.
    // The missing bytes are reported as truncation instead.
    EXPECT_FALSE(d.report.labelEnded);
    EXPECT_TRUE(d.report.truncated);

    // Cut right after a label record's header: the label keeps its closing
    // empty line.
    Bytes header;
    pdsenc::AppendRecord(header, std::string("A = 1"));
    pdsenc::AppendLength(header, 10);
    // Decoder and frame are used again, so the text of the first label must not turn up in the
    // second.
    d = DecodeBytes(header, frame, decoder);
    // The first line ending belongs to "A = 1", the second to the record of which no byte arrived,
    // and the third is the empty line added at the end of the file.
    EXPECT_EQ(d.label, "A = 1\r\n\r\n\r\n");
}

}  // namespace

namespace {

// ---- thumbnails of every frame size -------------------------------------------

struct ThumbCase {
    int width;
    int height;
    // The side of the square of frame pixels that becomes one thumbnail pixel.
    int block;
    int thumbWidth;
    int thumbHeight;
};

class Thumbnails : public testing::TestWithParam<ThumbCase> {};

TEST_P(Thumbnails, TakeTheTopLeftPixelOfBlocksSizedSoTheLargerSideFits) {
    const ThumbCase& c = GetParam();
    Frame frame;
    frame.reset(c.width, c.height);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            // The value rises by 7 to the right and by 13 downwards, modulo 256. Inside a block of
            // 13 the rise is at most 12 * 7 + 12 * 13 = 240, so no other pixel of the block
            // repeats its top left value, and taking the wrong one is noticed.
            frame.levels[static_cast<std::size_t>(y) * c.width + x] =
                static_cast<std::uint8_t>((x * 7 + y * 13) & 0xFF);
        }
    }
    EXPECT_EQ(ThumbnailBlock(c.width, c.height), c.block);
    const Thumbnail thumb = ShrinkToThumbnail(frame);
    ASSERT_EQ(thumb.width, c.thumbWidth);
    ASSERT_EQ(thumb.height, c.thumbHeight);
    EXPECT_LE(thumb.width, kThumbSide);
    EXPECT_LE(thumb.height, kThumbSide);
    for (int y = 0; y < thumb.height; ++y) {
        for (int x = 0; x < thumb.width; ++x) {
            // The source position is worked out from the expected block, not from ThumbnailBlock,
            // so a wrong block size cannot agree with itself here.
            ASSERT_EQ(thumb.levels[static_cast<std::size_t>(y) * thumb.width + x],
                      frame.levels[static_cast<std::size_t>(y * c.block) * c.width + x * c.block])
                << x << "," << y;
        }
    }
}

// The larger side decides the block, rounded up: 1204 needs blocks of 13, as 12 would give 101
// pixels. Blocks that are cut off at the edge still give a pixel, so 1056 / 13 becomes 82 and the
// 3 rows of the 101 x 3 frame become 2. A very flat frame keeps at least one row.
INSTANTIATE_TEST_SUITE_P(Sizes, Thumbnails,
                         testing::Values(ThumbCase{800, 800, 8, 100, 100},
                                         ThumbCase{1204, 1056, 13, 93, 82},
                                         ThumbCase{300, 264, 3, 100, 88},
                                         ThumbCase{100, 100, 1, 100, 100},
                                         ThumbCase{101, 3, 2, 51, 2}, ThumbCase{1, 1, 1, 1, 1},
                                         ThumbCase{8192, 1, 82, 100, 1}));

}  // namespace

namespace {

// ---- the batch line decoder on frames of every width ------------------------

TEST(BatchDecoder, GivesTheTreeWalksFramesAtEveryWidthTheLabelAllows) {
    testutils::TempDir dir;
    // Wide noise lines make records far longer than the fixed frame's 2,047
    // bytes (about 1.1 bytes a sample).
    const std::vector<pdsenc::Image> images = {
        pdsenc::PlanetImageSized(13, 1204, 1056), noiseSizedFrame(1, 5000, 12),
        noiseSizedFrame(2, 8192, 3), noiseSizedFrame(3, 1, 5),
        pdsenc::PlanetImageSized(14, 2049, 9)};
    // The widths run from 1 to 8192, the largest the loader accepts. Each image is written once
    // and then read by two loaders, so both line decoders see the same bytes.
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::string path = write(
            dir, "W" + std::to_string(i) + ".IMQ",
            pdsenc::Serialize(pdsenc::EncodeLabelledFrame(pdsenc::StandardFramePlan(images[i]))));
        FrameLoader tree;
        FrameLoader table;
        // The choice belongs to the loader's own decoder and has to be made before Load. The other
        // loader keeps the line decoder it starts with.
        table.decoder().setLineDecoder(LineDecoderKind::Table);
        Frame byTree;
        Frame byTable;
        const LoadResult a = tree.Load(path, byTree);
        const LoadResult b = table.Load(path, byTable);
        // The tree walk is the yardstick for the table decoder, so damage here ends the test. Its
        // levels are also compared with the source image, since two decoders could otherwise agree
        // on the same wrong picture.
        ASSERT_EQ(a.damage, "") << i;
        EXPECT_EQ(b.damage, "") << i;
        EXPECT_EQ(byTree.levels, images[i].pixels) << i;
        EXPECT_EQ(byTable.levels, byTree.levels) << i;
    }
}

}  // namespace
