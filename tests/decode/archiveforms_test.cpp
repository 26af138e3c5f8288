// Labels as the archives write them: comments before the first statement,
// pointers in every spelling, the image in an OBJECT = FILE or under another
// object name, bands in the three orders, 8-bit integers of any type, and
// VICAR labels, with or without a PDS label beside the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "decodefixtures.h"
#include "pdsframe.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Width and height differ so that an exchange of the two shows. The numbers are also written out
// in label texts below, as NL=4, NS=5, RECSIZE=5 and RECORD_BYTES = 5, which have to change with
// them.
constexpr int kWidth = 5;
constexpr int kHeight = 4;

// The value of band `b` at (x, y): each band apart from the others, so that a
// band read in place of band 1 shows.
std::int32_t valueAt(int bits, int x, int y, int b) {
    const std::int32_t v = x * 7 + y * 13 + b * 50;
    // In band 0 the 8-bit values run from 120 to 187, crossing 127: (2, 0) is 134 and would come
    // out as -122 if read as signed. The 16-bit values stay below 32768 in all three bands, the
    // highest being 18199, so they are the same signed or unsigned.
    return bits == 8 ? (v + 120) % 256 : v * 97 + b * 1000;
}

// How bands share the file: one whole band after the other, one line of each band in turn, or all
// bands of a pixel side by side.
enum class Order { Bsq, Bil, Bip };

// Describes one test image both ways: samples() stores by it, and the test works out the expected
// values from it. The label text is written separately and has to state the same facts.
struct Layout {
    int bits = 8;
    bool bigEndian = true;
    int bands = 1;
    Order order = Order::Bsq;
    int prefix = 0;  // bytes before each stored line (record)
};

void put(Bytes& out, const Layout& l, std::int32_t v) {
    if (l.bits == 8) {
        out.push_back(static_cast<std::uint8_t>(v));
        return;
    }
    // The value (1, 0) of band 0 is 679, or 0x02A7: stored as 02 A7 when big-endian and as A7 02
    // otherwise.
    const auto hi = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    const auto lo = static_cast<std::uint8_t>(v & 0xFF);
    out.push_back(l.bigEndian ? hi : lo);
    out.push_back(l.bigEndian ? lo : hi);
}

// The samples as stored in the layout's order.
Bytes samples(const Layout& l) {
    Bytes out;
    const auto prefix = [&out, &l] {
        // The filler is no possible sample: two such bytes read as signed 16 bits give -4370,
        // while the stored values are never negative. A reader that takes a prefix for samples is
        // caught at once.
        out.insert(out.end(), static_cast<std::size_t>(l.prefix), 0xEE);
    };
    if (l.order == Order::Bsq) {
        for (int b = 0; b < l.bands; ++b) {
            for (int y = 0; y < kHeight; ++y) {
                // A prefix goes before each stored line, so here and in the line-interleaved order
                // every band's line has its own.
                prefix();
                for (int x = 0; x < kWidth; ++x) {
                    put(out, l, valueAt(l.bits, x, y, b));
                }
            }
        }
    } else if (l.order == Order::Bil) {
        for (int y = 0; y < kHeight; ++y) {
            for (int b = 0; b < l.bands; ++b) {
                prefix();
                for (int x = 0; x < kWidth; ++x) {
                    put(out, l, valueAt(l.bits, x, y, b));
                }
            }
        }
    } else {
        for (int y = 0; y < kHeight; ++y) {
            // In this order a stored line holds all the bands, so it has one prefix and not one
            // per band.
            prefix();
            for (int x = 0; x < kWidth; ++x) {
                for (int b = 0; b < l.bands; ++b) {
                    put(out, l, valueAt(l.bits, x, y, b));
                }
            }
        }
    }
    return out;
}

Bytes textOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

std::string lines(const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& line : list) {
        text += line + "\r\n";
    }
    return text;
}

std::vector<std::string> imageObject(const char* name, const Layout& l,
                                     const std::vector<std::string>& more = {}) {
    std::vector<std::string> out = {
        std::string("OBJECT = ") + name, "  LINES = " + std::to_string(kHeight),
        "  LINE_SAMPLES = " + std::to_string(kWidth), "  SAMPLE_BITS = " + std::to_string(l.bits)};
    // The extra statements go in before END_OBJECT, so that they belong to the image and not to
    // the label around it.
    out.insert(out.end(), more.begin(), more.end());
    out.push_back(std::string("END_OBJECT = ") + name);
    return out;
}

// A VICAR label of `size` bytes, padded with blanks.
std::string vicarLabel(int size, const std::string& items) {
    // LBLSIZE counts the whole label, itself and the padding included, so whatever is appended to
    // the returned text starts at byte `size`.
    std::string text = "LBLSIZE=" + std::to_string(size) + "  " + items;
    // Checked before the resize, which would cut a longer text without a word and lose its last
    // items.
    EXPECT_LE(text.size(), static_cast<std::size_t>(size));
    text.resize(static_cast<std::size_t>(size), ' ');
    return text;
}

struct File {
    std::string name;
    Bytes bytes;
};

struct FormCase {
    const char* name;
    // Written to one directory, because a data file and its detached label are found from each
    // other there.
    std::vector<File> files;
    std::string open;  // the file opened
    Layout layout;     // of the samples read back: band 1 of these
    LabelPlace place;
    std::string note;  // words one of the notes holds; "" for none wanted
};

// GoogleTest finds this by its name and argument type and uses it when it prints a parameter;
// otherwise a case would appear as a dump of its bytes.
void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name;
}

Bytes joined(const std::string& text, const Bytes& data) {
    Bytes out = textOf(text);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// An attached label of 400-byte records, then the samples at record 2.
Bytes attached(const std::string& opening, const Layout& l, const std::vector<std::string>& image) {
    std::vector<std::string> label = {"PDS_VERSION_ID = PDS3", "RECORD_TYPE = FIXED_LENGTH",
                                      "RECORD_BYTES = 400", "FILE_RECORDS = 2", "^IMAGE = 2"};
    label.insert(label.end(), image.begin(), image.end());
    label.push_back("END");
    // The opening stands before PDS_VERSION_ID, which is the point of the cases that pass one, and
    // counts towards the 400 bytes.
    std::string text = opening + lines(label);
    EXPECT_LE(text.size(), 400u);
    // Records count from 1, so "^IMAGE = 2" means byte (2 - 1) * 400 = 400. The blanks fill the
    // label up to exactly there.
    text.resize(400, ' ');
    return joined(text, samples(l));
}

std::string detached(const std::vector<std::string>& top, const std::vector<std::string>& rest) {
    std::vector<std::string> label = {"PDS_VERSION_ID = PDS3"};
    label.insert(label.end(), top.begin(), top.end());
    label.insert(label.end(), rest.begin(), rest.end());
    label.push_back("END");
    return lines(label);
}

Layout bands(int bits, bool bigEndian, Order order, int prefix = 0) {
    Layout l;
    l.bits = bits;
    l.bigEndian = bigEndian;
    l.bands = 3;
    l.order = order;
    l.prefix = prefix;
    return l;
}

// Each case builds its bytes from a Layout and sets beside them a label that says the same in
// another spelling. The Layout stored in the case is the one the bytes were made from, so the
// expected values follow from it.
std::vector<FormCase> formCases() {
    const Layout byte8;
    std::vector<FormCase> cases;
    cases.push_back({"CommentBeforeTheFirstStatement",
                     {{"C.IMG", attached("/* written by a pipeline */\r\n", byte8,
                                         imageObject("IMAGE", byte8))}},
                     "C.IMG",
                     byte8,
                     LabelPlace::Attached,
                     ""});
    cases.push_back({"BlankLinesBeforeTheFirstStatement",
                     {{"B.IMG", attached("\r\n  \r\n", byte8, imageObject("IMAGE", byte8))}},
                     "B.IMG",
                     byte8,
                     LabelPlace::Attached,
                     ""});
    // The pointer stands inside the FILE object and not at the top of the label, and it names a
    // file without a position, so the samples start at the file's first byte. A record is one line
    // of five bytes.
    cases.push_back({"ImageInAFileObject",
                     {{"F.IMG", samples(byte8)},
                      {"F.LBL", textOf(detached({},
                                                [&] {
                                                    std::vector<std::string> v = {
                                                        "OBJECT = FILE", "  ^IMAGE = \"F.IMG\"",
                                                        "  RECORD_TYPE = FIXED_LENGTH",
                                                        "  RECORD_BYTES = 5", "  FILE_RECORDS = 4"};
                                                    const auto image = imageObject("IMAGE", byte8);
                                                    v.insert(v.end(), image.begin(), image.end());
                                                    v.push_back("END_OBJECT = FILE");
                                                    return v;
                                                }()))}},
                     "F.LBL",
                     byte8,
                     LabelPlace::Detached,
                     ""});
    // The pointer and the object share a name that is not plain IMAGE, and the file name stands
    // alone in its parentheses.
    cases.push_back({"ImageUnderAnotherName",
                     {{"R.DAT", samples(byte8)},
                      {"R.LBL", textOf(detached({"^RDN_IMAGE = (\"R.DAT\")"},
                                                imageObject("RDN_IMAGE", byte8)))}},
                     "R.LBL",
                     byte8,
                     LabelPlace::Detached,
                     ""});
    // The position is in bytes and counts from 1: byte 9 is offset 8, just behind the eight
    // characters of "HEADER..". The label writes the file name without quotes and in lower case,
    // while the file is U.IMG.
    cases.push_back({"UnquotedNameInBytes",
                     {{"U.IMG", joined("HEADER..", samples(byte8))},
                      {"U.LBL", textOf(detached({"^IMAGE = (u.img, 9 <BYTES>)"},
                                                imageObject("IMAGE", byte8)))}},
                     "U.IMG",
                     byte8,
                     LabelPlace::Detached,
                     ""});
    // These types name a signed integer or a byte order, but a single byte has no order and the
    // samples are expected unsigned all the same, with a note that says so. The type also serves
    // as the name of the case.
    for (const char* type : {"MSB_INTEGER", "LSB_INTEGER", "SUN_INTEGER", "VAX_INTEGER"}) {
        cases.push_back(
            {type,
             {{"S.IMG",
               attached("", byte8,
                        imageObject("IMAGE", byte8, {std::string("  SAMPLE_TYPE = ") + type}))}},
             "S.IMG",
             byte8,
             LabelPlace::Attached,
             "are read as unsigned"});
    }
    const struct {
        const char* name;
        const char* written;  // BAND_STORAGE_TYPE's value; "" for none
        Order order;
    } storages[] = {{"BandSequentialWithBlanks", "\"BAND SEQUENTIAL\"", Order::Bsq},
                    {"NoStorageType", "", Order::Bsq},
                    {"LineInterleavedWithBlanks", "\"LINE INTERLEAVED\"", Order::Bil},
                    {"LineInterleavedLowerCase", "line_interleaved", Order::Bil},
                    {"SampleInterleaved", "SAMPLE_INTERLEAVED", Order::Bip}};
    for (const auto& storage : storages) {
        // Little-endian, to agree with the LSB_INTEGER in the label lines below.
        const Layout l = bands(16, false, storage.order);
        std::vector<std::string> more = {"  SAMPLE_TYPE = LSB_INTEGER", "  BANDS = 3"};
        // An empty entry leaves the keyword out altogether, which is expected to be read as band
        // sequential.
        if (*storage.written != '\0') {
            more.push_back(std::string("  BAND_STORAGE_TYPE = ") + storage.written);
        }
        // Position 1 is the start of the file whatever the record length, so the label can do
        // without RECORD_BYTES and call its records undefined.
        cases.push_back(
            {storage.name,
             {{"D.IMG", samples(l)},
              {"D.LBL", textOf(detached({"^IMAGE = (\"D.IMG\", 1)", "RECORD_TYPE = UNDEFINED"},
                                        imageObject("IMAGE", l, more)))}},
             "D.IMG",
             l,
             LabelPlace::Detached,
             "shows band 1 of 3"});
    }
    // VICAR: a label of LBLSIZE bytes, NLB binary header records, then the
    // records, each NBB binary bytes and a line.
    {
        // The doubled quotes inside TARGET stand for single ones and must not end the value early,
        // or the items would be split in the wrong places.
        const std::string head = vicarLabel(
            140,
            "FORMAT='BYTE'  TYPE='IMAGE'  RECSIZE=5  ORG='BSQ'  NL=4  NS=5  NB=1  NBB=0  "
            "NLB=0  TARGET='A ''QUOTED'' MOON'");
        cases.push_back({"VicarBytes",
                         {{"V.IMG", joined(head, samples(byte8))}},
                         "V.IMG",
                         byte8,
                         LabelPlace::Vicar,
                         ""});
    }
    {
        // The layout has to match the items: LOW is little-endian, and a record is NBB = 4 prefix
        // bytes plus 5 samples of 2 bytes, which gives RECSIZE=14. With one binary header record
        // the first line's record starts at 140 + 14 = 154.
        const Layout l = bands(16, false, Order::Bil, 4);
        const std::string head = vicarLabel(
            140,
            "FORMAT='HALF'  TYPE='IMAGE'  RECSIZE=14  ORG='BIL'  NL=4  NS=5  NB=3  NBB=4  "
            "NLB=1  INTFMT='LOW'");
        Bytes data(14, 0xAB);  // the binary header record
        const Bytes body = samples(l);
        data.insert(data.end(), body.begin(), body.end());
        cases.push_back({"VicarHalfLineInterleavedWithPrefixes",
                         {{"W.IMG", joined(head, data)}},
                         "W.IMG",
                         l,
                         LabelPlace::Vicar,
                         "shows band 1 of 3"});
    }
    {
        // RECSIZE, NBB and NLB are left out here, so the samples have to be found right behind the
        // label, at byte 80, with no prefixes.
        const Layout l = bands(16, true, Order::Bip);
        const std::string head =
            vicarLabel(80, "FORMAT='HALF' ORG='BIP' NL=4 NS=5 NB=3 INTFMT='HIGH'");
        cases.push_back({"VicarSampleInterleaved",
                         {{"P.IMG", joined(head, samples(l))}},
                         "P.IMG",
                         l,
                         LabelPlace::Vicar,
                         "shows band 1 of 3"});
    }
    {
        // The PDS label beside the file wins over the VICAR label in it.
        const std::string head = vicarLabel(60, "FORMAT='HALF' ORG='BSQ' NL=40 NS=50 NB=1");
        // The two labels disagree on purpose: the VICAR one claims 40 lines of 50 two-byte
        // samples, the PDS one 4 lines of 5 bytes, so following the wrong one cannot pass. Record
        // 2 of 60 bytes starts at byte 60, behind the VICAR label, and the header pointer to
        // record 1 must not be taken for the image.
        cases.push_back(
            {"DetachedLabelBesideAVicarHeader",
             {{"N1.IMG", joined(head, samples(byte8))},
              {"N1.LBL",
               textOf(detached({"RECORD_TYPE = FIXED_LENGTH", "RECORD_BYTES = 60",
                                "^IMAGE_HEADER = ('N1.IMG', 1)", "^IMAGE = ('N1.IMG', 2)"},
                               imageObject("IMAGE", byte8)))}},
             "N1.IMG",
             byte8,
             LabelPlace::Detached,
             ""});
    }
    {
        // The header is padded to 160 bytes, two records of 80, so that record 3 in the label is
        // the byte right behind it.
        std::string fits = "SIMPLE  =                    T";
        fits.resize(160, ' ');
        cases.push_back(
            {"DetachedLabelBesideAFitsHeader",
             {{"M.FIT", joined(fits, samples(byte8))},
              {"M.LBL", textOf(detached({"RECORD_TYPE = FIXED_LENGTH", "RECORD_BYTES = 80",
                                         "^IMAGE = (\"M.FIT\", 3)"},
                                        imageObject("IMAGE", byte8)))}},
             "M.FIT",
             byte8,
             LabelPlace::Detached,
             ""});
    }
    return cases;
}

class ArchiveForms : public testing::TestWithParam<FormCase> {};

// Writes the files of the case, opens the one it names and compares what was recognised and then
// each sample. The kind is asserted first, with the reason and the description in the message,
// because the frame means nothing if the file was refused.
TEST_P(ArchiveForms, ReadBandOneWithItsValues) {
    const FormCase& c = GetParam();
    testutils::TempDir dir;
    for (const File& f : c.files) {
        ASSERT_TRUE(testutils::writeFile(dir.file(f.name), f.bytes));
    }
    FrameLoader loader;
    Frame frame;
    const LoadResult result = loader.Load(dir.file(c.open), frame);
    ASSERT_EQ(result.description.kind, FileKind::Uncompressed)
        << result.reason() << "\n"
        << DescriptionText(result.description);
    EXPECT_EQ(result.description.labelPlace, c.place);
    // The files hold exactly the samples their labels promise, so any damage reported here is a
    // wrong size or position worked out from the label.
    EXPECT_EQ(result.damage, "");
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    EXPECT_EQ(frame.bits, c.layout.bits);
    // The 16-bit cases all use signed types, LSB_INTEGER or VICAR's HALF, and the 8-bit ones are
    // read as unsigned whatever type they state.
    EXPECT_EQ(frame.isSigned, c.layout.bits == 16);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Band 0 of valueAt is what the notes call band 1.
            ASSERT_EQ(frame.value(x, y), valueAt(c.layout.bits, x, y, 0)) << x << "," << y;
        }
    }
    // A case that asks for no words starts out satisfied; otherwise one matching note among them
    // is enough.
    bool noted = c.note.empty();
    for (const std::string& note : result.description.notes) {
        noted = noted || note.find(c.note) != std::string::npos;
    }
    EXPECT_TRUE(noted) << "no note says \"" << c.note << "\"\n"
                       << DescriptionText(result.description);
}

INSTANTIATE_TEST_SUITE_P(Forms, ArchiveForms, testing::ValuesIn(formCases()),
                         [](const testing::TestParamInfo<FormCase>& info) {
                             // The suffix of each test's name: it must be unique and made of
                             // letters, digits and underscores only, which the names in the table
                             // have to keep to.
                             return std::string(info.param.name);
                         });

// A VICAR file's label is shown as its items, one a line, and its keywords
// read like a label's.
TEST(Vicar, LabelShownAndItsKeywordsRead) {
    testutils::TempDir dir;
    // The items are parted by blanks, and two of them are awkward: a quoted text with blanks and
    // doubled quotes, and a list in parentheses. The shown label must break between items but not
    // inside these.
    const std::string head =
        vicarLabel(96, "FORMAT='BYTE' NL=4 NS=5 TARGET='A ''QUOTED'' MOON' FILTER=(1,2)");
    const Layout byte8;
    ASSERT_TRUE(testutils::writeFile(dir.file("T.IMG"), joined(head, samples(byte8))));
    FrameLoader loader;
    const FileDescription d = loader.Describe(dir.file("T.IMG"));
    ASSERT_EQ(d.kind, FileKind::Uncompressed) << d.reason;
    EXPECT_EQ(d.labelText,
              "LBLSIZE=96\r\nFORMAT='BYTE'\r\nNL=4\r\nNS=5\r\nTARGET='A ''QUOTED'' MOON'\r\n"
              "FILTER=(1,2)\r\n");
    const pds::LabelStatement* target = d.label.find("TARGET");
    ASSERT_NE(target, nullptr);
    // The value has its quotes removed and the doubled ones made single, while the shown label
    // above keeps them as written.
    EXPECT_EQ(target->value.text, "A 'QUOTED' MOON");
    // The samples begin where LBLSIZE ends the label, padding included, not where its last item
    // ends.
    EXPECT_EQ(d.imageOffset, 96);
    EXPECT_NE(DescriptionText(d).find("label: a VICAR label at the start of the file"),
              std::string::npos);
}

// The same file answers the same, opened by its data file or by its label.
TEST(Detached, SameAnswerByDataFileAndByLabel) {
    testutils::TempDir dir;
    // Little-endian and sample-interleaved, as the PC_INTEGER and the storage type in the label
    // say.
    const Layout l = bands(16, false, Order::Bip);
    ASSERT_TRUE(testutils::writeFile(dir.file("Q.IMG"), samples(l)));
    ASSERT_TRUE(testutils::writeFile(
        dir.file("Q.LBL"),
        textOf(detached({"^IMAGE = \"Q.IMG\""},
                        imageObject("IMAGE", l,
                                    {"  SAMPLE_TYPE = PC_INTEGER", "  BANDS = 3",
                                     "  BAND_STORAGE_TYPE = 'SAMPLE_INTERLEAVED'"})))));
    FrameLoader loader;
    // What the file is: every line but those naming where the label and the
    // data were found.
    const auto what = [&loader](const std::string& path) {
        const std::string text = DescriptionText(loader.Describe(path));
        std::string kept;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            const std::string line = text.substr(start, end - start);
            // rfind from position 0 tests for the prefix, and no line can start with two of these
            // words, so each line is kept at most once.
            for (const char* head : {"kind:", "frame:", "image:", "refused:", "note:"}) {
                if (line.rfind(head, 0) == 0) {
                    kept += line + "\n";
                }
            }
            start = end + 1;
        }
        return kept;
    };
    const std::string byData = what(dir.file("Q.IMG"));
    // These two checks come before the comparison because two empty or equally refused
    // descriptions would also be the same.
    EXPECT_NE(byData.find("kind: uncompressed"), std::string::npos) << byData;
    EXPECT_NE(byData.find("band 1 of 3"), std::string::npos) << byData;
    EXPECT_EQ(byData, what(dir.file("Q.LBL")));
}

// Samples the frame model does not hold are named as the label gives them,
// never as 8-bit.
TEST(Refused, RealSamplesDescribedAsTheLabelGivesThem) {
    testutils::TempDir dir;
    std::vector<std::string> label = {"PDS_VERSION_ID = PDS3",
                                      "RECORD_TYPE = FIXED_LENGTH",
                                      "RECORD_BYTES = 200",
                                      "^IMAGE = 2",
                                      "OBJECT = IMAGE",
                                      "LINES = 4",
                                      "LINE_SAMPLES = 5",
                                      "SAMPLE_BITS = 32",
                                      "SAMPLE_TYPE = PC_REAL",
                                      "END_OBJECT = IMAGE",
                                      "END"};
    std::string text = lines(label);
    // One record of 200 bytes, so that the pointer to record 2 leads to byte 200. The 80 bytes
    // behind it are 4 lines of 5 samples of 4 bytes, the full size the label states.
    text.resize(200, ' ');
    ASSERT_TRUE(testutils::writeFile(dir.file("F.IMG"), joined(text, Bytes(80, 0))));
    FrameLoader loader;
    const std::string shown = DescriptionText(loader.Describe(dir.file("F.IMG")));
    EXPECT_NE(shown.find("frame: 5 samples x 4 lines, PC_REAL of 32 bits\n"), std::string::npos)
        << shown;
    // Looked for in the whole description, so that a default sample size cannot slip into another
    // line of it either.
    EXPECT_EQ(shown.find("8-bit"), std::string::npos) << shown;
}

}  // namespace
