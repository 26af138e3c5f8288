// Reading whole files: records, the label, the code table and the lines.
#include <gtest/gtest.h>

#include <filesystem>

#include "decodefixtures.h"
#include "testimages.h"

namespace {

using fixtures::DecodeBytes;
using fixtures::Frame;
using fixtures::ThreeLeafFile;
using pdsenc::Bytes;

// Builds small files in memory or on disk, decodes them into a pre-filled frame and checks the
// label, the pixels and the report. Most tests start from ThreeLeafFile, change one part of it,
// serialize it and pass the bytes to DecodeBytes; the tests about paths go through LoadPdsImage
// instead. Since the parts of a file follow one another with no index, correct rows behind an odd
// record show that the reader stayed in step. The fill value tells untouched pixels from written
// ones, and some tests reuse one decoder to see what a later decode keeps or replaces.
constexpr std::uint8_t kFill = 0xAA;

// Compares a whole row, so the frame must have been created with kFill. The ASSERT leaves only
// this helper; the calling test goes on.
void expectWorkedRow(const Frame& frame, int y) {
    auto want = fixtures::kWorkedLinePixels;
    // Grows the six decoded pixels to a full row of fill, so a write past the sixth pixel fails
    // the comparison too.
    want.resize(kImageWidth, kFill);
    ASSERT_EQ(frame.row(y), want) << "row " << y;
}

TEST(File, WorkedLayoutBytesAndDecode) {
    const Bytes bytes = pdsenc::Serialize(ThreeLeafFile({"ELEVENCHARS"}, 800));
    // 0B 00, eleven characters, a pad byte, then 03 00 E N D and its pad byte.
    const Bytes head(bytes.begin(), bytes.begin() + 20);
    // The twenty bytes are 2 + 11 + 1 for the label record and 2 + 3 + 1 for END. Lengths are
    // stored low byte first, and the pad byte is not counted in them.
    EXPECT_EQ(head, (Bytes{0x0B, 0x00, 'E', 'L',  'E',  'V',  'E', 'N', 'C', 'H',
                           'A',  'R',  'S', 0x00, 0x03, 0x00, 'E', 'N', 'D', 0x00}));

    Frame frame;
    PdsDecoder decoder;
    const auto d = DecodeBytes(bytes, frame, decoder);
    EXPECT_EQ(d.label, "ELEVENCHARS\r\n");
    for (int y = 0; y < kImageHeight; ++y) {
        expectWorkedRow(frame, y);
    }
    EXPECT_TRUE(d.report.labelEnded);
    EXPECT_EQ(d.report.leaves, 3);
    EXPECT_EQ(d.report.lines, 800);
    EXPECT_EQ(d.report.shortLines, 800);  // each line yields six pixels
    EXPECT_FALSE(d.report.truncated);
}

struct LabelCase {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    Bytes head;         // the label part of the file, as raw bytes
    std::string label;  // what the label reads; the image behind it must still decode
};

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Joins the records in order and adds no END, so each case has to bring its own ending.
Bytes records(const std::vector<Bytes>& list) {
    Bytes out;
    for (const Bytes& r : list) {
        pdsenc::AppendRecord(out, r);
    }
    return out;
}

// Appends a bare length with no bytes of its own; whatever is put behind it in the file is what a
// reader would meet next.
Bytes withLength(Bytes head, std::int16_t length) {
    pdsenc::AppendLength(head, length);
    return head;
}

class Label : public testing::TestWithParam<LabelCase> {};

TEST_P(Label, RecordsUpToEnd) {
    pdsenc::FileParts parts = ThreeLeafFile({}, 800);
    // With no label lines and no END record, the serialized rest begins right behind the label. A
    // leftover END would stand where the first histogram record is expected.
    parts.endRecord = false;
    Bytes bytes = GetParam().head;
    const Bytes rest = pdsenc::Serialize(parts);
    bytes.insert(bytes.end(), rest.begin(), rest.end());

    Frame frame(kFill);
    PdsDecoder decoder;
    const auto d = DecodeBytes(bytes, frame, decoder);
    EXPECT_EQ(d.label, GetParam().label);
    expectWorkedRow(frame, 0);
    // The last row comes out right only if reading resumed at the exact byte behind the label.
    expectWorkedRow(frame, 799);
}

// A text record adds its text and a line break, and END adds nothing. A record of length zero
// first adds an empty line and then ends the label, so "A" followed by an empty record reads as
// "A", a break and one more break.
INSTANTIATE_TEST_SUITE_P(
    Records, Label,
    testing::Values(LabelCase{"OddLengthHasPadByte",
                              records({text("ABC"), text("DE"), text("END")}), "ABC\r\nDE\r\n"},
                    LabelCase{"EndWithBlankIsText", records({text("END "), text("END")}),
                              "END \r\n"},
                    LabelCase{"LowerCaseEndIsText", records({text("end"), text("END")}), "end\r\n"},
                    LabelCase{"EndPrefixIsText", records({text("ENDX"), text("EN"), text("END")}),
                              "ENDX\r\nEN\r\n"},
                    LabelCase{"ZeroByteEndsText",
                              records({Bytes{'A', 'B', 0, 'C', 'D'}, text("END")}), "AB\r\n"},
                    LabelCase{"EmptyFirstRecordEndsLabel", records({Bytes{}}), "\r\n"},
                    LabelCase{"ZeroLengthRecordEndsLabelAfterEmptyLine",
                              records({text("A"), Bytes{}}), "A\r\n\r\n"},
                    // a negative length ends the label too, and nothing more of it is read
                    LabelCase{"NegativeLengthEndsLabelReadingNothingMore",
                              withLength(records({text("A")}), -5), "A\r\n\r\n"}),
    [](const testing::TestParamInfo<LabelCase>& info) { return info.param.name; });

TEST(File, NoEndRecordTakesEverythingAsLabelAndChangesNoPixel) {
    pdsenc::FileParts parts;
    parts.label = {"ONE", "TWO"};
    parts.endRecord = false;
    Bytes bytes;
    for (const auto& l : parts.label) {
        pdsenc::AppendRecord(bytes, l);
    }
    pdsenc::AppendRecord(bytes, Bytes{0x01, 0x02, 0x00, 0x03});  // binary: its bytes up to the zero

    Frame frame(kFill);
    PdsDecoder decoder;
    const auto d = DecodeBytes(bytes, frame, decoder);
    // The last line break belongs to the empty line added when the input runs out, as with a
    // record of length zero. Running out does not count as a proper end, so labelEnded stays
    // false.
    EXPECT_EQ(d.label, "ONE\r\nTWO\r\n\x01\x02\r\n\r\n");
    EXPECT_EQ(frame.pixels, std::vector<std::uint8_t>(frame.pixels.size(), kFill));
    EXPECT_FALSE(d.report.labelEnded);
    EXPECT_EQ(d.report.leaves, 0);
    EXPECT_EQ(d.report.lines, 0);
}

TEST(File, MoreThan800LinesOnlyFirst800Read) {
    pdsenc::FileParts parts = ThreeLeafFile({"X"}, 800);
    parts.lines.push_back(Bytes{0x07, 0x00});  // an 801st line, which must not be decoded
    // The target also reports 801 rows, so the limit of 800 lines has to come from the decoder and
    // not from the size of the target.
    Frame frame(kFill, kImageHeight + 1);      // room for it, to see that it stays untouched
    PdsDecoder decoder;
    const auto d = DecodeBytes(pdsenc::Serialize(parts), frame, decoder);
    expectWorkedRow(frame, 799);
    EXPECT_EQ(frame.row(800), std::vector<std::uint8_t>(kImageWidth, kFill));
    EXPECT_EQ(d.report.lines, 800);
}

TEST(File, ShorterFileAfterFullImageKeepsLowerRows) {
    const pdsenc::Image planet = pdsenc::PlanetImage(7);
    Frame frame(kFill);
    PdsDecoder decoder;
    DecodeBytes(pdsenc::EncodeFile(planet, {"FULL"}), frame, decoder);
    // The full image must be in place first, because the checks below compare the untouched pixels
    // with it.
    ASSERT_EQ(frame.pixels, planet.pixels);

    // Ten lines, then a zero-length record that ends the lines, then more lines.
    pdsenc::FileParts parts = ThreeLeafFile({"SHORT"}, 10);
    // The two bytes behind this record would otherwise become an eleventh line and change row 10.
    parts.lines.push_back(Bytes{});
    parts.lines.push_back(Bytes{0x01, 0x00});
    const auto d = DecodeBytes(pdsenc::Serialize(parts), frame, decoder);
    EXPECT_EQ(d.label, "SHORT\r\n");
    EXPECT_EQ(d.report.lines, 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 6; ++x) {
            ASSERT_EQ(frame.at(x, y), fixtures::kWorkedLinePixels[static_cast<std::size_t>(x)]);
        }
        // Short lines leave the rest of their row as it was, so here the earlier image shows and
        // not the fill; expectWorkedRow would not fit.
        for (int x = 6; x < kImageWidth; ++x) {
            ASSERT_EQ(frame.at(x, y), planet.at(x, y)) << x << "," << y;
        }
    }
    for (int y = 10; y < kImageHeight; ++y) {
        ASSERT_EQ(frame.row(y),
                  std::vector<std::uint8_t>(planet.row(y), planet.row(y) + kImageWidth));
    }
}

TEST(File, OverlongRecordsAreConsumedWholeAndKeepWhatFits) {
    // A label record of 3000 characters keeps its first 2047; a first encoding
    // histogram record of 900 bytes keeps 836; a line record of 2100 bytes keeps
    // 2047. Everything behind each of them is still read in step.
    pdsenc::FileParts parts = ThreeLeafFile({std::string(3000, 'L'), "NEXT"}, 800);
    // The added bytes are not zero, so if they stayed in the table they would show up as further
    // leaves beside the three expected.
    parts.encodingHistogram[0].resize(900, 0xEE);
    Bytes longLine = {0x64, 0xB4};
    longLine.resize(2100, 0xB4);
    parts.lines[5] = longLine;

    Frame frame(kFill);
    PdsDecoder decoder;
    const auto d = DecodeBytes(pdsenc::Serialize(parts), frame, decoder);
    EXPECT_EQ(d.label, std::string(2047, 'L') + "\r\nNEXT\r\n");
    EXPECT_EQ(d.report.leaves, 3);
    // One each for the label, the histogram and the line record.
    EXPECT_EQ(d.report.oversizeRecords, 3);
    expectWorkedRow(frame, 4);
    expectWorkedRow(frame, 6);
    expectWorkedRow(frame, 799);
    // Row 5 is 0xB4 = 1 01 1 01 00 repeated: it fills all 800 pixels.
    EXPECT_EQ(frame.at(0, 5), 100);
    // Each 0xB4 holds five codes, so 160 of them already cover the 799 differences behind the
    // first pixel, and the cut at 2047 bytes costs no pixel.
    EXPECT_NE(frame.at(799, 5), kFill);
    // All rows but row 5 stop after six pixels.
    EXPECT_EQ(d.report.shortLines, 799);
}

TEST(File, RecordCutShortByEndOfFileKeepsTheBytesThatArrived) {
    Bytes labelOnly;
    // Announces ten bytes, of which four follow. The label keeps those four and then gains the
    // empty line that the end of input adds.
    pdsenc::AppendLength(labelOnly, 10);
    labelOnly.insert(labelOnly.end(), {'H', 'A', 'L', 'F'});
    Frame frame(kFill);
    PdsDecoder decoder;
    auto d = DecodeBytes(labelOnly, frame, decoder);
    EXPECT_EQ(d.label, "HALF\r\n\r\n");
    EXPECT_TRUE(d.report.truncated);

    // A last line cut short decodes the bytes that arrived.
    Bytes bytes = pdsenc::Serialize(ThreeLeafFile({"T"}, 3));
    // Becomes the fourth line, row 3, with 2 of its 40 bytes present. They decode to 30, 30, 31,
    // 31, 32, 31 in hex, so pixel 5 is 0x31 and pixel 6 keeps the fill: the 38 absent bytes yield
    // nothing.
    pdsenc::AppendLength(bytes, 40);
    bytes.insert(bytes.end(), {0x30, 0xB4});
    Frame second(kFill);
    d = DecodeBytes(bytes, second, decoder);
    EXPECT_EQ(d.report.lines, 4);
    EXPECT_TRUE(d.report.truncated);
    EXPECT_EQ(second.at(0, 3), 0x30);
    EXPECT_EQ(second.at(5, 3), 0x31);
    EXPECT_EQ(second.at(6, 3), kFill);
}

TEST(File, OddLastRecordWithoutPadByteIsNotTruncated) {
    Bytes bytes = pdsenc::Serialize(ThreeLeafFile({"P"}, 1));
    pdsenc::AppendRecord(bytes, Bytes{0x64, 0xB4, 0x00});
    // All three counted bytes are still there, so the line is whole; only a lack of counted bytes
    // sets truncated.
    bytes.pop_back();  // the pad byte of the odd last record
    Frame frame(kFill);
    PdsDecoder decoder;
    const auto d = DecodeBytes(bytes, frame, decoder);
    EXPECT_EQ(d.report.lines, 2);
    EXPECT_FALSE(d.report.truncated);
}

TEST(File, EmptyFileGivesEmptyLineLabelAndNoPixels) {
    testutils::TempDir dir;
    const std::string path = dir.file("empty.imq");
    ASSERT_TRUE(testutils::writeFile(path, {}));
    Frame frame(kFill);
    PdsDecoder decoder;
    DecodeReport report;
    // An empty result means success: a file without content still opens, and its label is the
    // single empty line that the end of input gives.
    EXPECT_EQ(decoder.LoadPdsImage(path, frame.target(), &report), "");
    EXPECT_EQ(decoder.LabelText(), "\r\n");
    EXPECT_EQ(frame.pixels, std::vector<std::uint8_t>(frame.pixels.size(), kFill));
    EXPECT_TRUE(report.opened);
}

TEST(File, UnopenablePathsLeaveLabelAndPixelsUntouched) {
    testutils::TempDir dir;
    const std::string good = dir.file("good.imq");
    ASSERT_TRUE(testutils::writeFile(good, pdsenc::Serialize(ThreeLeafFile({"GOOD"}, 800))));
    std::filesystem::create_directory(dir.path() / "folder.imq");

    Frame frame(kFill);
    PdsDecoder decoder;
    // Gives the decoder a label to keep, so the loop can tell an untouched label from one that was
    // cleared.
    ASSERT_EQ(decoder.LoadPdsImage(good, frame.target()), "");
    const auto before = frame.pixels;
    for (const std::string& path :
         {dir.file("missing.imq"), dir.file("folder.imq"), std::string()}) {
        Frame other(0x11);
        DecodeReport report;
        // Set beforehand so that the false expected below can only come from the failed call.
        report.opened = true;
        EXPECT_EQ(decoder.LoadPdsImage(path, other.target(), &report), "File not found") << path;
        EXPECT_EQ(decoder.LabelText(), "GOOD\r\n");
        EXPECT_EQ(other.pixels, std::vector<std::uint8_t>(other.pixels.size(), 0x11));
        EXPECT_FALSE(report.opened);
    }
    EXPECT_EQ(frame.pixels, before);
}

TEST(File, ImqAndIbgOfTheSameBytesDecodeIdentically) {
    testutils::TempDir dir;
    const Bytes bytes = pdsenc::EncodeFile(pdsenc::PlanetImage(3), pdsenc::SampleLabel("P3", 30));
    ASSERT_TRUE(testutils::writeFile(dir.file("a.imq"), bytes));
    ASSERT_TRUE(testutils::writeFile(dir.file("a.IBG"), bytes));
    // The two fills differ, so a pixel that neither decode wrote would make the frames unequal.
    Frame first(0), second(0xFF);
    PdsDecoder decoder;
    ASSERT_EQ(decoder.LoadPdsImage(dir.file("a.imq"), first.target()), "");
    const std::string label = decoder.LabelText();
    ASSERT_EQ(decoder.LoadPdsImage(dir.file("a.IBG"), second.target()), "");
    EXPECT_EQ(first.pixels, second.pixels);
    EXPECT_EQ(decoder.LabelText(), label);
}

TEST(File, NarrowAndShortTargetsAreNeverWrittenOutside) {
    // A target of 500 rows of 300 bytes inside a larger buffer: nothing outside changes.
    const Bytes bytes = pdsenc::EncodeFile(pdsenc::NoiseImage(5), {"N"});
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kImageWidth) * kImageHeight, kFill);
    // Rows start kImageWidth bytes apart though only 300 bytes of each may be written. A decoder
    // that took the row distance for the width would spill into columns 300 and up.
    RowTarget target{buffer.data(), kImageWidth, 500, 300};
    PdsDecoder decoder;
    MemorySource source(bytes.data(), bytes.size());
    decoder.decode(source, target);
    for (int y = 0; y < kImageHeight; ++y) {
        for (int x = 0; x < kImageWidth; ++x) {
            const bool inside = y < 500 && x < 300;
            // Only the surroundings are checked here; the pixels inside the target are not
            // compared with the image.
            if (!inside) {
                ASSERT_EQ(buffer[static_cast<std::size_t>(y) * kImageWidth + x], kFill)
                    << x << "," << y;
            }
        }
    }
}

}  // namespace
