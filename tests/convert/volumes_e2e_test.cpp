// orn-convert on the files real volumes hold: frames of every size the label
// states, uncompressed frames of 8 and 16 bits, lookalikes it refuses, and
// --info and --print-label for each kind.
#include <QFile>

#include "converttesting.h"
#include "pdslayouts.h"

namespace {

using namespace converttest;

std::string text(const QByteArray& bytes) {
    return bytes.toStdString();
}

pdsenc::Bytes textBytes(const std::string& s) {
    return pdsenc::Bytes(s.begin(), s.end());
}

// A PGM file's header fields and its sample bytes.
struct Pgm {
    int width = 0;
    int height = 0;
    int maxval = 0;
    // Everything behind the header, still as bytes: with a maxval of 65535 each sample takes two
    // of them, the high one first.
    std::vector<std::uint8_t> samples;
};

// Reads just enough of the binary PGM format to check the converter's output without its own code.
// A file with another magic gives a Pgm of zero size and no samples, which the callers'
// comparisons then report.
Pgm readPgm(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = testutils::readFile(path.string());
    Pgm pgm;
    std::size_t at = 0;
    int fields[3] = {};
    const std::string magic(bytes.begin(), bytes.begin() + 2);
    if (magic != "P5") {
        return pgm;
    }
    at = 2;
    // The header gives width, height and maxval in this order, as decimal text with any number of
    // blanks or comments before each.
    for (int& field : fields) {
        // Blanks and comment lines between the fields.
        while (at < bytes.size() && (std::isspace(bytes[at]) || bytes[at] == '#')) {
            // A comment runs up to its newline, and the step after this block then passes that
            // newline just as it passes a plain blank. "# x\n800" therefore leaves `at` on the 8.
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n') {
                    ++at;
                }
            }
            ++at;
        }
        while (at < bytes.size() && std::isdigit(bytes[at])) {
            // Digits build up from the left: "800" goes through 8 and 80 to 800.
            field = field * 10 + (bytes[at++] - '0');
        }
    }
    // Exactly one byte is passed here, unlike between the fields: a first sample of 10 or 32 looks
    // like a blank, and skipping further would swallow it.
    ++at;  // the single blank after maxval
    pgm.width = fields[0];
    pgm.height = fields[1];
    pgm.maxval = fields[2];
    pgm.samples.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    return pgm;
}

// One run over a directory with a compressed frame, an uncompressed one, a 16-bit one with a
// detached label and a file in an encoding the converter refuses. The refusal must not keep the
// other three from being written.
TEST(Volumes, EveryKindConvertsAtItsOwnSizeAndRefusedFilesFail) {
    testutils::TempDir dir;
    const fs::path in = dir.path() / "in";
    const pdsenc::Image mars = pdsenc::PlanetImageSized(11, 1204, 1056);
    WriteBytes(in / "F123A45.IMQ",
               pdsenc::Serialize(pdsenc::EncodeLabelledFrame(pdsenc::MarsFramePlan(mars))));
    const pdsenc::Image browse = pdsenc::PlanetImageSized(3, 300, 264);
    WriteBytes(in / "F123A46.IBG", pdsenc::BrowseImageFile(browse));
    // Little-endian samples with 6 extra bytes a line. Only the listing and the maxval are checked
    // for this file; 16-bit values are compared one by one in the next test.
    pdsenc::RawFramePlan wide;
    wide.width = 40;
    wide.height = 30;
    wide.bits = 16;
    wide.bigEndian = false;
    wide.prefixBytes = 6;
    wide.values = pdsenc::PlanetValues(8, 40, 30, 100, 40000);
    wide.dataName = "WIDE.IMG";
    WriteBytes(in / "WIDE.IMG", pdsenc::RawSamples(wide));
    WriteBytes(in / "WIDE.LBL", textBytes(pdsenc::DetachedLabel(wide)));
    WriteBytes(in / "OTHER.IMQ", pdsenc::OtherCompressionFile("PREDICTIVE-7"));

    // Nothing here creates this directory, so the converter has to. Keeping it apart from the
    // input lets the listing below name the outputs alone.
    const fs::path out = dir.path() / "out";
    const RunResult run = runConvert({"-f", "pgm", "-o", qs(out), qs(in)});
    // A single refused file decides the exit code, although three were converted.
    EXPECT_EQ(run.exitCode, kExitFailed);
    const std::string err = text(run.err);
    EXPECT_NE(err.find("OTHER.IMQ: not read: encoded as \"PREDICTIVE-7\", which ORN does not read"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("3 converted, 0 skipped, 1 failed"), std::string::npos) << err;
    // The detached label is listed with its data file, not on its own.
    EXPECT_EQ(FilesBelow(out),
              (std::vector<std::string>{"F123A45.pgm", "F123A46.pgm", "WIDE.pgm"}));
    const Pgm marsOut = readPgm(out / "F123A45.pgm");
    EXPECT_EQ(marsOut.width, 1204);
    EXPECT_EQ(marsOut.height, 1056);
    // Comparing whole vectors checks the length too: 1204 * 1056 = 1271424 bytes, with no padding
    // or rest of a header among them.
    EXPECT_EQ(marsOut.samples, mars.pixels);
    const Pgm browseOut = readPgm(out / "F123A46.pgm");
    EXPECT_EQ(browseOut.samples, browse.pixels);
    EXPECT_EQ(readPgm(out / "WIDE.pgm").maxval, 65535);
}

// The same 16-bit frame is written in three formats. PGM and PNG must give back each value
// exactly, while BMP is checked only at the two ends of its stretched range.
TEST(Volumes, SixteenBitFramesKeepEveryValue) {
    testutils::TempDir dir;
    pdsenc::RawFramePlan plan;
    plan.width = 33;
    plan.height = 17;
    plan.bits = 16;
    plan.values = pdsenc::PlanetValues(4, 33, 17, 7, 65000);
    plan.dataName = "CAL.IMG";
    WriteBytes(dir.path() / "CAL.IMG", pdsenc::RawSamples(plan));
    WriteBytes(dir.path() / "CAL.LBL", textBytes(pdsenc::DetachedLabel(plan)));

    // Without -o the output lands beside the input, here in the working directory. The data file
    // is the one named; its size and sample format stand in CAL.LBL next to it.
    ASSERT_EQ(runConvert({"-f", "pgm", "CAL.IMG"}, dir.path()).exitCode, kExitOk);
    const Pgm pgm = readPgm(dir.path() / "CAL.pgm");
    ASSERT_EQ(pgm.width, 33);
    ASSERT_EQ(pgm.height, 17);
    ASSERT_EQ(pgm.maxval, 65535);
    // 33 * 17 samples of two bytes are 1122 bytes. The size is asserted before the loop, which
    // indexes both bytes of each sample without further checks.
    ASSERT_EQ(pgm.samples.size(), std::size_t(33 * 17 * 2));
    for (std::size_t i = 0; i < plan.values.size(); ++i) {
        // PGM stores the high byte first, so the bytes 1 and 2 stand for 258.
        ASSERT_EQ(pgm.samples[2 * i] << 8 | pgm.samples[2 * i + 1], plan.values[i]) << i;
    }

    ASSERT_EQ(runConvert({"-f", "png", "CAL.IMG"}, dir.path()).exitCode, kExitOk);
    const QImage png(qs(dir.path() / "CAL.png"));
    // This has to hold before the rows are read as 16-bit integers below; in an 8-bit image the
    // same cast would run past the end of each row.
    ASSERT_EQ(png.format(), QImage::Format_Grayscale16);
    for (int y = 0; y < 17; ++y) {
        // Each row is fetched through constScanLine because QImage pads rows to a multiple of four
        // bytes: 33 samples take 66 bytes but a row occupies 68, so the image is not one unbroken
        // array.
        const auto* row = reinterpret_cast<const std::uint16_t*>(png.constScanLine(y));
        for (int x = 0; x < 33; ++x) {
            ASSERT_EQ(row[x], plan.values[static_cast<std::size_t>(y * 33 + x)]) << x << "," << y;
        }
    }

    // BMP holds the levels shown: the range stretched over 0 to 255.
    ASSERT_EQ(runConvert({"-f", "bmp", "CAL.IMG"}, dir.path()).exitCode, kExitOk);
    const QImage bmp(qs(dir.path() / "CAL.bmp"));
    ASSERT_EQ(bmp.size(), QSize(33, 17));
    // The first and the last sample are the ones expected at the two ends of the stretch, black
    // and full white.
    EXPECT_EQ(qGray(bmp.pixel(0, 0)), 0);
    EXPECT_EQ(qGray(bmp.pixel(32, 16)), 255);
}

// PGM has no negative samples, so the converter moves the whole range up by 32768: -32768 becomes
// 0, -1 becomes 32767, 0 becomes 32768 and 32767 becomes 65535. The order of the values is kept,
// and a message tells the user of the shift.
TEST(Volumes, SignedFramesAreShiftedAndSaySo) {
    testutils::TempDir dir;
    pdsenc::RawFramePlan plan;
    plan.width = 8;
    plan.height = 2;
    plan.bits = 16;
    plan.isSigned = true;
    // Sixteen values for 8 samples by 2 lines, with both ends of the signed range among them so
    // that a wrap or a clip at either end shows.
    plan.values = {-32768, -1, 0, 1, 2, 3, 4, 32767, -5, -6, -7, -8, 9, 10, 11, 12};
    WriteBytes(dir.path() / "S.IMG", pdsenc::AttachedRawFile(plan));
    const RunResult run = runConvert({"-f", "pgm", "S.IMG"}, dir.path());
    ASSERT_EQ(run.exitCode, kExitOk);
    EXPECT_NE(text(run.err).find("S.IMG: signed samples written with 32768 added"),
              std::string::npos)
        << text(run.err);
    const Pgm pgm = readPgm(dir.path() / "S.pgm");
    ASSERT_EQ(pgm.maxval, 65535);
    for (std::size_t i = 0; i < plan.values.size(); ++i) {
        ASSERT_EQ(pgm.samples[2 * i] << 8 | pgm.samples[2 * i + 1], plan.values[i] + 32768) << i;
    }
}

// Three runs in one directory: --info on readable and refused files, --info with a file that does
// not exist, and --print-label. They differ from a conversion in what counts as failure, since a
// refused file that was described or had its label printed is a success.
TEST(Volumes, InfoDescribesEachFileAndPrintLabelWorksForEveryKind) {
    testutils::TempDir dir;
    WriteBytes(dir.path() / "B.IBG",
               pdsenc::BrowseImageFile(pdsenc::PlanetImageSized(3, 300, 264)));
    WriteBytes(dir.path() / "O.IMQ", pdsenc::OtherCompressionFile("PREDICTIVE-7"));
    WriteBytes(dir.path() / "M.IMQ",
               pdsenc::Serialize(pdsenc::EncodeLabelledFrame(
                   pdsenc::MarsFramePlan(pdsenc::PlanetImageSized(1, 1204, 1056)))));

    // A refusal with its reason is a description: --info described them all.
    RunResult run = runConvert({"--info", "."}, dir.path());
    EXPECT_EQ(run.exitCode, kExitOk);
    const std::string out = text(run.out);
    // The four lines are matched as one string, so their order and wording are fixed here and not
    // only their presence.
    EXPECT_NE(out.find("==> B.IBG <==\nkind: uncompressed\nlabel: at the start of the file\n"
                       "frame: 300 samples x 264 lines, 8-bit unsigned (UNSIGNED_INTEGER)\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("image: line 1 at byte 3300 of B.IBG"), std::string::npos) << out;
    EXPECT_NE(out.find("layout: placed by the label's pointers"), std::string::npos) << out;
    // The newline at the end keeps a longer number, such as 11210, from matching.
    EXPECT_NE(out.find("  IMAGE at record 1121\n"), std::string::npos) << out;
    EXPECT_NE(out.find("refused: encoded as \"PREDICTIVE-7\", which ORN does not read"),
              std::string::npos)
        << out;
    EXPECT_NE(text(run.err).find("3 described, 0 not readable"), std::string::npos)
        << text(run.err);
    EXPECT_TRUE(fs::exists(dir.path() / "B.IBG"));
    // The working directory is also where a conversion without -o would write, so any output made
    // by mistake would raise the count above the three inputs.
    EXPECT_EQ(FilesBelow(dir.path()).size(), 3u) << "--info writes nothing";

    // Only a file that cannot be opened is not described.
    run = runConvert({"--info", "B.IBG", "GONE.IMQ"}, dir.path());
    // The missing file fails the run, but B.IBG before it is still described and counted.
    EXPECT_EQ(run.exitCode, kExitFailed);
    EXPECT_NE(text(run.err).find("1 described, 1 not readable"), std::string::npos)
        << text(run.err);

    // Every label asked for was printed, the refused file's too: success.
    run = runConvert({"--print-label", "B.IBG", "O.IMQ"}, dir.path());
    EXPECT_EQ(run.exitCode, kExitOk) << text(run.err);
    // The reason for the refusal goes to standard error and the label to standard output, so the
    // labels can be piped on without messages among them.
    EXPECT_NE(text(run.err).find("O.IMQ: not read: encoded as \"PREDICTIVE-7\""), std::string::npos)
        << text(run.err);
    EXPECT_NE(text(run.out).find("==> B.IBG <==\nCCSD3ZF0000100000001NJPL3IF0PDS200000001 = "
                                 "SFDU_LABEL\r\n"),
              std::string::npos)
        << text(run.out);
    // A refused file's label is printed all the same: it says why.
    EXPECT_NE(text(run.out).find("ENCODING_TYPE = \"PREDICTIVE-7\""), std::string::npos);
}

}  // namespace

#include <fitsio.h>
#include <tiffio.h>

namespace {

using namespace converttest;

// The text chunks of a PNG file: keyword and the rest of the chunk's data.
std::vector<std::pair<std::string, std::string>> pngTextChunks(
    const std::vector<std::uint8_t>& png) {
    std::vector<std::pair<std::string, std::string>> chunks;
    std::size_t at = 8;  // the signature
    // A chunk is framed by 12 bytes: four of length, four of type and four of checksum behind the
    // data. An empty chunk is exactly that long, so less than 12 left means there are no more.
    while (at + 12 <= png.size()) {
        // The length is stored high byte first. Each byte is widened before its shift, because a
        // byte of 128 or more moved up by 24 would not fit an int.
        const std::size_t length = std::size_t(png[at]) << 24 | std::size_t(png[at + 1]) << 16 |
                                   std::size_t(png[at + 2]) << 8 | png[at + 3];
        const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        // A length that points past the end stops the walk, and the chunks found so far are still
        // returned.
        if (at + 12 + length > png.size()) {
            break;
        }
        if (type == "tEXt" || type == "iTXt") {
            const std::string data(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                   png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
            const auto nul = data.find('\0');
            // The first NUL ends the keyword. What follows is kept whole, including the further
            // NULs an iTXt chunk has before its text. The type is put in front of the keyword so
            // that a test also pins which kind of chunk was used.
            chunks.emplace_back(type + ":" + data.substr(0, nul), data.substr(nul + 1));
        }
        at += 12 + length;
    }
    return chunks;
}

std::string findChunk(const std::vector<std::pair<std::string, std::string>>& chunks,
                      const std::string& key) {
    for (const auto& [k, v] : chunks) {
        if (k == key) {
            return v;
        }
    }
    // A visible word rather than an empty string, so that a failed comparison tells a missing
    // chunk from an empty one.
    return "<missing>";
}

// The decoder's own label and pixels are the reference, and each output is read back through the
// format's own library or a small parser here, not through the converter.
TEST(Formats, TheLabelTravelsInsidePngTiffAndFitsWithEveryValue) {
    testutils::TempDir dir;
    WritePlanet(dir.path() / "P.IMQ", 12);
    std::string label;
    const Pixels pixels = DecodeFresh(dir.path() / "P.IMQ", &label);
    for (const char* format : {"png", "tiff", "fits"}) {
        ASSERT_EQ(runConvert({"-f", format, "P.IMQ"}, dir.path()).exitCode, kExitOk) << format;
    }

    // PNG: the whole label in an uncompressed iTXt chunk, the source and the
    // writing program in tEXt chunks.
    const auto chunks = pngTextChunks(testutils::readFile((dir.path() / "P.png").string()));
    // iTXt data after the keyword: compression flag, method, language, translated keyword.
    EXPECT_EQ(findChunk(chunks, "iTXt:PDS3 label"), std::string("\0\0\0\0", 4) + label);
    EXPECT_EQ(findChunk(chunks, "tEXt:Source"), "P.IMQ");
    // rfind from position 0 is a test for the prefix; whatever follows the program's name is left
    // open.
    EXPECT_EQ(findChunk(chunks, "tEXt:Software").rfind("ORN ", 0), 0u);
    EXPECT_TRUE(ReadGrey(dir.path() / "P.png") == pixels);

    // TIFF: the label as the image's description, the values as they are.
    TIFF* tiff = TIFFOpen((dir.path() / "P.tif").c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    char* description = nullptr;
    // The string belongs to the open TIFF handle, so it has to be compared before TIFFClose.
    ASSERT_EQ(TIFFGetField(tiff, TIFFTAG_IMAGEDESCRIPTION, &description), 1);
    EXPECT_EQ(std::string(description), label);
    std::vector<std::uint8_t> row(kImageWidth);
    for (int y = 0; y < kImageHeight; ++y) {
        ASSERT_EQ(TIFFReadScanline(tiff, row.data(), static_cast<std::uint32_t>(y)), 1);
        ASSERT_TRUE(std::equal(row.begin(), row.end(), pixels.begin() + y * kImageWidth)) << y;
    }
    TIFFClose(tiff);

    // FITS: 8-bit values, the first line of the frame written last (FITS rows
    // count from the bottom), and the label's keywords as cards.
    fitsfile* fits = nullptr;
    // CFITSIO calls do nothing once the status they are given is nonzero, so one status passed
    // through them all keeps the first error, and the check after the last read covers the calls
    // before it.
    int status = 0;
    ASSERT_EQ(fits_open_file(&fits, (dir.path() / "P.fits").c_str(), READONLY, &status), 0);
    int bitpix = 0;
    fits_get_img_type(fits, &bitpix, &status);
    EXPECT_EQ(bitpix, BYTE_IMG);
    std::vector<unsigned char> all(pixels.size());
    // FITS counts pixels from 1, so this is the first sample of the bottom row.
    long first[2] = {1, 1};
    ASSERT_EQ(fits_read_pix(fits, TBYTE, first, static_cast<LONGLONG>(all.size()), nullptr,
                            all.data(), nullptr, &status),
              0);
    for (int y = 0; y < kImageHeight; ++y) {
        // For y = 0 this compares the last 800 values of the file, from 639200 up to 640000, with
        // the first line of the frame; for the last line it compares the first 800.
        ASSERT_TRUE(std::equal(all.begin() + (kImageHeight - 1 - y) * kImageWidth,
                               all.begin() + (kImageHeight - y) * kImageWidth,
                               pixels.begin() + y * kImageWidth))
            << y;
    }
    char target[FLEN_VALUE] = {};
    // A plain FITS keyword holds at most eight characters. TARGET_NAME has eleven, hence the
    // HIERARCH form.
    fits_read_key(fits, TSTRING, "HIERARCH TARGET_NAME", target, nullptr, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::string(target), "TEST_PLANET");
    fits_close_file(fits, &status);
}

// Both decoders get a full image, a frame of another size and a file cut short, and must write the
// same bytes for each. Where the input ends early, agreement is what matters here, not which
// pixels are left.
TEST(Decoders, TablesAndTheTreeWalkWriteTheSameFiles) {
    testutils::TempDir dir;
    const fs::path in = dir.path() / "in";
    WritePlanet(in / "A.IMQ", 31);
    WriteBytes(in / "M.IMQ", pdsenc::Serialize(pdsenc::EncodeLabelledFrame(
                                 pdsenc::MarsFramePlan(pdsenc::PlanetImageSized(5, 1204, 1056)))));
    pdsenc::FileParts cut = pdsenc::EncodeImage(pdsenc::NoiseImage(6), Label("CUT"));
    // The image is encoded whole and its line records are cut afterwards, so what was encoded
    // before them stays as for a full file. Both runs below still exit with success.
    cut.lines.resize(77);
    WriteBytes(in / "CUT.IMQ", pdsenc::Serialize(cut));
    const fs::path byTable = dir.path() / "table";
    const fs::path byTree = dir.path() / "tree";
    ASSERT_EQ(runConvert({"-f", "pgm", "-o", qs(byTable), qs(in)}).exitCode, kExitOk);
    ASSERT_EQ(runConvert({"--decoder", "tree", "-f", "pgm", "-o", qs(byTree), qs(in)}).exitCode,
              kExitOk);
    const auto files = FilesBelow(byTable);
    // Without this count two empty directories would compare equal and the loop would check
    // nothing.
    ASSERT_EQ(files.size(), 3u);
    ASSERT_EQ(FilesBelow(byTree), files);
    for (const std::string& f : files) {
        EXPECT_EQ(testutils::readFile((byTable / f).string()),
                  testutils::readFile((byTree / f).string()))
            << f;
    }
}

TEST(Formats, PgmCarriesTheLabelOnlyWhenAsked) {
    testutils::TempDir dir;
    WritePlanet(dir.path() / "Q.IMQ", 13);
    ASSERT_EQ(runConvert({"-f", "pgm", "Q.IMQ"}, dir.path()).exitCode, kExitOk);
    // Held in memory because the second run writes to the same Q.pgm.
    std::vector<std::uint8_t> plain = testutils::readFile((dir.path() / "Q.pgm").string());
    // The header is 3 + 8 + 4 = 15 bytes long, and no comment stands in it by default.
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + 15), "P5\n800 800\n255\n");
    ASSERT_EQ(runConvert({"-f", "pgm", "--label-in-pgm", "Q.IMQ"}, dir.path()).exitCode, kExitOk);
    const std::vector<std::uint8_t> commented =
        testutils::readFile((dir.path() / "Q.pgm").string());
    const std::string head(commented.begin(), commented.begin() + 40);
    EXPECT_EQ(head.rfind("P5\n# PDS_VERSION_ID = PDS3\n", 0), 0u) << head;
    // The same samples behind the comments.
    EXPECT_TRUE(std::equal(plain.end() - kImageWidth * kImageHeight, plain.end(),
                           commented.end() - kImageWidth * kImageHeight));
}

}  // namespace
