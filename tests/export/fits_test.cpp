// The FITS writer, read back by cfitsio: samples and their scaling, the rows
// bottom-up, the label's keywords as typed cards, and the whole label rebuilt
// byte for byte from the COMMENT cards by the rules its header documents;
// fitsverify and astropy check the files when installed.
#include <gtest/gtest.h>

#include <fitsio.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "exporttesting.h"
#include "fitswriter.h"
#include "testlabels.h"
#include "testutils.h"

namespace {

using exporttest::Bytes;
using exporttest::TestFrame;

// A FITS file opened by cfitsio from memory; closed with the object.
class FitsFile {
public:
    // cfitsio is given the addresses of m_memory and m_size, not just their values, and uses the
    // buffer for as long as the file is open. That is why the bytes are copied into a member and
    // all three live in the object. With no reallocation function and a growth step of 0 the
    // buffer cannot grow, which reading does not need.
    explicit FitsFile(const Bytes& bytes) : m_bytes(bytes) {
        void* memory = m_bytes.data();
        m_size = m_bytes.size();
        m_memory = memory;
        fits_open_memfile(&m_fits, "test.fits", READONLY, &m_memory, &m_size, 0, nullptr,
                          &m_status);
    }
    // m_fits stays null when the open failed, and then there is nothing to close. A fresh status
    // keeps an earlier error out of the call.
    ~FitsFile() {
        int ignored = 0;
        if (m_fits) {
            fits_close_file(m_fits, &ignored);
        }
    }
    // A copy would close the same handle twice, and cfitsio would still point at the members of
    // the first object.
    FitsFile(const FitsFile&) = delete;
    FitsFile& operator=(const FitsFile&) = delete;

    // Tells only how the open went; the readers below keep their own status, so a missing key does
    // not change it.
    bool ok() const { return m_status == 0; }
    fitsfile* get() { return m_fits; }

    // The header's records in file order. cfitsio counts them without the END card and numbers
    // them from 1, so out[0] is record 1.
    std::vector<std::string> cards() {
        int count = 0, status = 0;
        fits_get_hdrspace(m_fits, &count, nullptr, &status);
        std::vector<std::string> out;
        char card[FLEN_CARD];
        for (int i = 1; i <= count; ++i) {
            fits_read_record(m_fits, i, card, &status);
            out.push_back(card);
        }
        return out;
    }

    // A missing or unreadable key is recorded as a test failure and 0 comes back, so the caller
    // runs on. The status is local because cfitsio calls do nothing when handed an earlier error.
    long long integer(const char* key, std::string* comment = nullptr) {
        long long v = 0;
        char c[FLEN_COMMENT] = "";
        int status = 0;
        fits_read_key(m_fits, TLONGLONG, key, &v, c, &status);
        EXPECT_EQ(status, 0) << key;
        if (comment) {
            *comment = c;
        }
        return v;
    }

    // Reads a string value together with its CONTINUE cards, so a text longer than one card comes
    // back whole. cfitsio allocates the result, which has to be released with fits_free_memory
    // after it is copied.
    std::string string(const char* key) {
        char* value = nullptr;
        int status = 0;
        fits_read_key_longstr(m_fits, key, &value, nullptr, &status);
        EXPECT_EQ(status, 0) << key;
        std::string out = value ? value : "";
        if (value) {
            fits_free_memory(value, &status);
        }
        return out;
    }

    // Unlike integer() and string(), records no failure, so a test can ask for a card that should
    // be absent.
    bool exists(const char* key) {
        char card[FLEN_CARD];
        int status = 0;
        fits_read_card(m_fits, key, card, &status);
        return status == 0;
    }

private:
    Bytes m_bytes;
    void* m_memory = nullptr;
    std::size_t m_size = 0;
    fitsfile* m_fits = nullptr;
    int m_status = 0;
};

// Cards are padded with blanks to 80 columns, so blanks at the end of one carry no meaning. A
// label's own blanks at a card's end therefore survive only when they are escaped.
std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') {
        s.pop_back();
    }
    return s;
}

// Value of one hexadecimal digit, 0 to 9 or upper-case A to F: 'E' gives 14. The caller checks the
// character first; others give meaningless numbers.
int hex(char c) {
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

// The label rebuilt from its COMMENT cards, following the layout the writer's
// header documents; nullopt when there is no block or it is malformed.
std::optional<std::string> labelFromCards(const std::vector<std::string>& cards) {
    // Ends just before the line count, so the same string finds the opening card and tells where
    // the number starts.
    const std::string start = "COMMENT PDS3 label, ";
    std::size_t i = 0;
    while (i < cards.size() && cards[i].rfind(start, 0) != 0) {
        ++i;
    }
    if (i == cards.size()) {
        return std::nullopt;
    }
    // The opening card says how the lines ended. When the ends are escaped, `ending` stays empty,
    // because the line ends are then among the decoded bytes.
    const std::string how = rtrim(cards[i]);
    std::string ending;
    if (how.find("each ended by CR LF") != std::string::npos) {
        ending = "\r\n";
    } else if (how.find("each ended by LF") != std::string::npos) {
        ending = "\n";
    } else if (how.find("line ends escaped") == std::string::npos) {
        return std::nullopt;
    }
    const bool lastOpen = how.find("except the last") != std::string::npos;
    // stoul reads the digits and stops at the text after them; the count is checked against the
    // lines found once the block has been read.
    const std::size_t declared = std::stoul(how.substr(start.size()));
    std::vector<std::string> lines;
    // Starts after the opening card and stops at the closing one. Dropping 8 characters removes
    // the keyword and its blank, which leaves the marker in text[0].
    for (++i; i < cards.size() && rtrim(cards[i]) != "COMMENT PDS3 label ends"; ++i) {
        const std::string text = rtrim(cards[i]).substr(8);
        // '|' opens a new label line and '+' continues the one before it. A '+' with no line yet
        // is malformed, and lines.back() below relies on its being refused.
        if (text.empty() || (text[0] != '|' && text[0] != '+') ||
            (text[0] == '+' && lines.empty())) {
            return std::nullopt;
        }
        std::string bytes;
        for (std::size_t k = 1; k < text.size(); ++k) {
            if (text[k] == '\\') {
                auto isHex = [](char c) {
                    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
                };
                // A backslash has to be followed by two upper-case hexadecimal digits, so a
                // literal backslash in the label must itself be escaped, as \5C.
                if (k + 2 >= text.size() || !isHex(text[k + 1]) || !isHex(text[k + 2])) {
                    return std::nullopt;
                }
                // For \E9 this is 14 * 16 + 9 = 233, the byte 0xE9. The loop's own step passes the
                // backslash and the line below passes the two digits.
                bytes += char(hex(text[k + 1]) * 16 + hex(text[k + 2]));
                k += 2;
            } else {
                bytes += text[k];
            }
        }
        if (text[0] == '|') {
            lines.push_back(bytes);
        } else {
            lines.back() += bytes;
        }
    }
    // Running out of cards means that the closing card is missing; a differing count means that
    // lines were lost or split wrongly.
    if (i == cards.size() || lines.size() != declared) {
        return std::nullopt;
    }
    std::string label;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        label += lines[k];
        // "A = 1\nB = 2\nEND" is three lines with LF after the first two only, so the last one
        // gets no ending when the opening card says so.
        if (!(lastOpen && k + 1 == lines.size())) {
            label += ending;
        }
    }
    return label;
}

// Records a failure with the writer's message when nothing was written, but still returns, so
// callers check with ok() that the file opened.
Bytes encode(const pdsexport::ExportFrame& frame) {
    std::string error;
    Bytes bytes = pdsexport::EncodeFits(frame, &error);
    EXPECT_FALSE(bytes.empty()) << error;
    return bytes;
}

// ------------------------------------------------------------ samples

struct ShapeCase {
    const char* name;
    int width, height, bits;
    bool isSigned;
    int padding;
    // FITS stores 8-bit samples unsigned and 16-bit ones signed, so the other two kinds need an
    // offset: value = BZERO + BSCALE * stored. An unsigned 65535 is stored as 32767 with BZERO
    // 32768, and a signed -128 as 0 with BZERO -128.
    int bitpix;
    double bzero;  // 0: no BZERO card
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

class FitsShape : public testing::TestWithParam<ShapeCase> {};

// cfitsio reads every sample back with its scaling applied, FITS row 1 being
// the frame's bottom row.
TEST_P(FitsShape, CfitsioReadsEverySampleBottomRowFirst) {
    const ShapeCase c = GetParam();
    TestFrame t;
    exporttest::MakeFrame(t, c.width, c.height, c.bits, c.isSigned, 13, c.padding);
    const Bytes bytes = encode(t.frame);
    // FITS files are made of 2880-byte blocks, so header and data both have to be filled up to a
    // whole block.
    ASSERT_EQ(bytes.size() % 2880, 0u);
    FitsFile f(bytes);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f.integer("BITPIX"), c.bitpix);
    EXPECT_EQ(f.integer("NAXIS"), 2);
    EXPECT_EQ(f.integer("NAXIS1"), c.width);
    EXPECT_EQ(f.integer("NAXIS2"), c.height);
    if (c.bzero == 0) {
        EXPECT_FALSE(f.exists("BZERO"));
    } else {
        EXPECT_EQ(f.integer("BZERO"), (long long)c.bzero);
        EXPECT_EQ(f.integer("BSCALE"), 1);
    }
    std::vector<long> samples(std::size_t(c.width) * std::size_t(c.height));
    int status = 0, anyNull = 0;
    // Reading as TLONG leaves room for signed and unsigned values of both depths after scaling.
    // Elements are numbered from 1, with the column running fastest.
    fits_read_img(f.get(), TLONG, 1, (LONGLONG)samples.size(), nullptr, samples.data(), &anyNull,
                  &status);
    ASSERT_EQ(status, 0);
    int wrong = 0;
    for (int row = 0; row < c.height; ++row) {  // FITS row row + 1
        // Undoes the bottom-up order: in a frame of 5 rows, FITS row 1 (row 0 here) is y = 4 and
        // the last one is y = 0.
        const int y = c.height - 1 - row;
        for (int x = 0; x < c.width; ++x) {
            const long got = samples[std::size_t(row) * std::size_t(c.width) + std::size_t(x)];
            // The count goes up for each mismatch, but only the first five are printed, so a
            // wholly wrong picture does not flood the log.
            if (got != t.at(x, y) && ++wrong <= 5) {
                ADD_FAILURE() << "FITS row " << row + 1 << " column " << x + 1 << ": " << got
                              << " instead of " << t.at(x, y);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Covers a single pixel, odd sizes, a long column and each pair of depth and sign. PaddedRows has
// a stride of 13 * 2 + 3 = 29 bytes, so its 16-bit rows start at odd offsets too.
INSTANTIATE_TEST_SUITE_P(Shapes, FitsShape,
                         testing::Values(ShapeCase{"OnePixel", 1, 1, 8, false, 0, 8, 0},
                                         ShapeCase{"Odd3x5", 3, 5, 8, false, 0, 8, 0},
                                         ShapeCase{"Wide1204", 1204, 3, 8, false, 0, 8, 0},
                                         ShapeCase{"Column", 1, 300, 16, false, 0, 16, 32768},
                                         ShapeCase{"Unsigned16", 37, 21, 16, false, 0, 16, 32768},
                                         ShapeCase{"Signed16", 37, 21, 16, true, 0, 16, 0},
                                         ShapeCase{"Signed8", 37, 21, 8, true, 0, 8, -128},
                                         ShapeCase{"PaddedRows", 13, 9, 16, false, 3, 16, 32768}),
                         [](const testing::TestParamInfo<ShapeCase>& info) {
                             return info.param.name;
                         });

// ------------------------------------------------------------ the label block

class FitsLabel : public testing::TestWithParam<exporttest::LabelCase> {};

// The shared hard labels plus ones aimed at this block's layout: other line ends, bytes that need
// escaping, and blanks where a card may break.
std::vector<exporttest::LabelCase> fitsLabels() {
    std::vector<exporttest::LabelCase> cases = exporttest::HardLabels();
    cases.push_back(
        {"OuterPlanetFrame", pdsenc::JoinRecords(pdsenc::OuterPlanetFrameLabel(), false)});
    cases.push_back({"MarsFrame", pdsenc::JoinRecords(pdsenc::MarsFrameLabel(), true)});
    cases.push_back({"BrowseImagePaddedWithBlanks", pdsenc::BrowseImageLabel()});
    cases.push_back({"DetachedLf", pdsenc::DetachedImageLabel()});
    cases.push_back({"LfNoFinalBreak", "A = 1\nB = 2\nEND"});
    cases.push_back({"CrLfNoFinalBreak", "A = 1\r\nEND"});
    // Carriage returns that belong to no CR LF pair, one of them at the very end, where a reader
    // could take it for a line end.
    cases.push_back({"LoneCarriageReturns", "A = 1\rB = 2\r\n\r"});
    // All 256 byte values in order, then CR LF. LF (10) and CR (13) occur singly inside it, so the
    // label does not have one uniform line end.
    cases.push_back({"EveryByte", [] {
                         std::string s;
                         for (int b = 0; b < 256; ++b) {
                             s += char(b);
                         }
                         return s + "\r\n";
                     }()});
    // Runs of 60 to 159 letters followed by 0 to 6 blanks shift the place where a card breaks, so
    // that some breaks fall in or beside blanks. The final 300 blanks are more than several whole
    // cards can hold.
    cases.push_back({"BlanksAtEveryCardEdge", [] {
                         std::string s;
                         for (int n = 60; n < 160; ++n) {
                             s += std::string(std::size_t(n), 'x') +
                                  std::string(std::size_t(n % 7), ' ') + "\r\n";
                         }
                         return s + std::string(300, ' ') + "\r\n";
                     }()});
    // The label text holds \41, which a reader would turn into the letter A if the writer left the
    // backslash as it is. The second line ends in a lone backslash.
    cases.push_back(
        {"BackslashesAndEscapeLookalikes", "PATH = \"\\\\server\\share\\41\"\r\nX = \\\r\n"});
    return cases;
}

// Every label, whatever its bytes and line ends, comes back byte for byte
// from the cards cfitsio reads.
TEST_P(FitsLabel, RebuiltByteForByteFromTheComments) {
    TestFrame t;
    exporttest::MakeFrame(t, 4, 3, 8, false);
    t.frame.label = GetParam().label;
    FitsFile f(encode(t.frame));
    ASSERT_TRUE(f.ok());
    const std::vector<std::string> cards = f.cards();
    const std::optional<std::string> back = labelFromCards(cards);
    // An empty label gets no block at all, so there is nothing to rebuild.
    if (t.frame.label.empty()) {
        EXPECT_FALSE(back.has_value());
        return;
    }
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, t.frame.label);
    // The whole header is checked, not just the label block: FITS allows 80 columns of printable
    // ASCII, so raw label bytes may not leak into the keyword cards either.
    for (const std::string& card : cards) {
        EXPECT_LE(card.size(), 80u);
        for (const char c : card) {
            EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << card;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Labels, FitsLabel, testing::ValuesIn(fitsLabels()),
                         [](const testing::TestParamInfo<exporttest::LabelCase>& info) {
                             return std::string(info.param.name);
                         });

// Label-like text of random bytes, blanks, line ends, quotes and backslashes
// in random lengths: the block and the keyword cards hold whatever comes.
TEST(FitsLabelRandom, EveryRandomLabelComesBackAndEveryCardIsValid) {
    // The fixed seed makes each run build the same labels, so the round number in a failure
    // message is enough to find the label again.
    pdsenc::Random rng(2024);
    // Pieces that upset a parser or the escaping: unclosed quotes and sequences, comment marks,
    // objects that do not match, and a backslash that looks like an escape. The NUL is built by
    // count because a literal "\0" would become an empty string.
    const std::string pieces[] = {" ",
                                  "   ",
                                  "\r\n",
                                  "\n",
                                  "\r",
                                  "\\",
                                  "\\41",
                                  "'",
                                  "\"",
                                  " = ",
                                  "OBJECT = X\r\n",
                                  "END_OBJECT\r\n",
                                  "KEY_NAME_THAT_IS_LONG",
                                  "A",
                                  "(1, 2",
                                  "\xe9",
                                  std::string(1, '\0'),
                                  "/*",
                                  "*/"};
    for (int round = 0; round < 300; ++round) {
        std::string label;
        const int parts = rng.below(120);
        for (int k = 0; k < parts; ++k) {
            if (rng.below(4) == 0) {
                label += char(rng.below(256));
            } else {
                label += pieces[rng.below(int(std::size(pieces)))];
            }
        }
        TestFrame t;
        exporttest::MakeFrame(t, 1, 1, 8, false);
        t.frame.label = label;
        FitsFile f(encode(t.frame));
        ASSERT_TRUE(f.ok()) << "round " << round;
        const std::vector<std::string> cards = f.cards();
        for (const std::string& card : cards) {
            ASSERT_LE(card.size(), 80u);
            for (const char c : card) {
                ASSERT_TRUE(c >= 0x20 && c <= 0x7E) << "round " << round << ": " << card;
            }
        }
        // The cards above are checked for an empty label too, but it has no block to rebuild.
        if (label.empty()) {
            continue;
        }
        const std::optional<std::string> back = labelFromCards(cards);
        ASSERT_TRUE(back.has_value()) << "round " << round;
        ASSERT_EQ(*back, label) << "round " << round;
    }
}

// ------------------------------------------------------------ keyword cards

// The outer-planet label's statements as typed cards, read by cfitsio under
// the names the writer's header gives.
TEST(FitsKeywords, TypedCardsOfAFrameLabel) {
    TestFrame t;
    exporttest::MakeFrame(t, 2, 2, 8, false);
    t.frame.label = pdsenc::JoinRecords(pdsenc::OuterPlanetFrameLabel(), false);
    FitsFile f(encode(t.frame));
    ASSERT_TRUE(f.ok());
    std::string comment;
    // A statement inside an object carries the object's name in front. HIERARCH makes room for
    // names that a plain eight-character keyword cannot hold, such as those with blanks or more
    // letters.
    EXPECT_EQ(f.integer("HIERARCH IMAGE LINES"), 800);
    EXPECT_EQ(f.integer("HIERARCH IMAGE LINE_SAMPLES"), 800);
    EXPECT_EQ(f.integer("HIERARCH ^IMAGE"), 47);
    // The based number 2#11111111# becomes the plain integer 255, and its original spelling is
    // kept in the card's comment.
    EXPECT_EQ(f.integer("HIERARCH IMAGE SAMPLE_BIT_MASK", &comment), 255);
    EXPECT_EQ(comment, "2#11111111#");
    EXPECT_EQ(f.string("HIERARCH TARGET_NAME"), "SATURN");
    EXPECT_EQ(f.string("HIERARCH IMAGE_ID"), "0417S2-011");
    EXPECT_EQ(f.string("HIERARCH IMAGE_TIME"), "1981-08-25T02:11:40Z");
    EXPECT_EQ(f.string("HIERARCH NOTE"),
              "Invented frame: the disk left of centre, rings faint across the lower half");
    double seconds = 0;
    char unit[FLEN_COMMENT] = "";
    int status = 0;
    // The unit travels in the card's comment in square brackets, so the value itself stays a plain
    // number.
    fits_read_key(f.get(), TDOUBLE, "HIERARCH EXPOSURE_DURATION", &seconds, unit, &status);
    EXPECT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(seconds, 1.44);
    EXPECT_STREQ(unit, "[SECONDS]");
    // Two objects each have an ITEMS statement; the object's name in front keeps their cards
    // apart.
    EXPECT_EQ(f.integer("HIERARCH ENCODING_HISTOGRAM ITEMS"), 511);
    EXPECT_EQ(f.integer("HIERARCH IMAGE_HISTOGRAM ITEMS"), 256);

    // Objects show as comments around their cards, in label order.
    const std::vector<std::string> cards = f.cards();
    // The first card that is `card`, or starts so when it ends in a blank.
    auto at = [&](const std::string& card) {
        for (std::size_t i = 0; i < cards.size(); ++i) {
            // Whole-card comparison matters for "COMMENT OBJECT = IMAGE", since a prefix search
            // would also accept IMAGE_HISTOGRAM. Keyword cards go on with a value, so they are
            // looked up by a prefix ending in a blank.
            if (card.back() == ' ' ? cards[i].rfind(card, 0) == 0 : rtrim(cards[i]) == card) {
                return long(i);
            }
        }
        return -1L;
    };
    const long begin = at("COMMENT OBJECT = IMAGE"), lines = at("HIERARCH IMAGE LINES ");
    const long end = at("COMMENT END_OBJECT = IMAGE"),
               histogram = at("COMMENT END_OBJECT = IMAGE_HISTOGRAM");
    // A missing card gives -1, which would pass as less than the others. Once begin is known to be
    // found, the rising chain below also proves that lines, end and the label block are there.
    ASSERT_GE(begin, 0);
    EXPECT_LT(histogram, begin);
    EXPECT_LT(begin, lines);
    EXPECT_LT(lines, end);
    EXPECT_LT(end, at("COMMENT PDS3 label, "));
}

// Each statement lands where the rules put it: plain names, HIERARCH,
// logicals, quotes, CONTINUE, FITS's own names kept apart, and comments for
// what no card can hold.
TEST(FitsKeywords, EveryKindOfStatement) {
    TestFrame t;
    exporttest::MakeFrame(t, 2, 2, 8, false);
    // Longer than a whole 80-column card, so the value has to run on into CONTINUE cards.
    const std::string longText(200, 'w');
    // SHORT appears twice to show what happens to a repeated name; DATE and NAXIS1 are names that
    // FITS uses itself; ACCENT and BROKEN cannot become typed cards.
    t.frame.label = exporttest::JoinCrLf({
        "SHORT = 12",
        "FLAG = TRUE",
        "OFF = false",
        "QUOTED = \"it's a 'quote'\"",
        "LONGTEXT = \"" + longText + "\"",
        "DATE = 1999-01-01",
        "NAXIS1 = 3",
        "SHORT = 13",
        "ACCENT = \"caf\xe9\"",
        "SEQ = (1, 2, \"three\")",
        "RATE = 1e3 <HZ>",
        "BROKEN = (1, 2",
        "LIT = 'Mixed Case'",
    });
    FitsFile f(encode(t.frame));
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f.integer("SHORT"), 12);
    // Both start at the opposite of the expected value, so a read that leaves them untouched fails
    // the test. One status serves both reads, as an error in the first carries through the second.
    int flag = 0, off = 1, status = 0;
    fits_read_key(f.get(), TLOGICAL, "FLAG", &flag, nullptr, &status);
    fits_read_key(f.get(), TLOGICAL, "OFF", &off, nullptr, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(off, 0);
    // Apostrophes are doubled inside a FITS string and cfitsio undoes this, so the text has to
    // come back with single ones.
    EXPECT_EQ(f.string("QUOTED"), "it's a 'quote'");
    EXPECT_EQ(f.string("LONGTEXT"), longText);
    // The card that announces the long-string convention used for LONGTEXT.
    EXPECT_EQ(f.string("LONGSTRN"), "OGIP 1.0");
    // A label name that FITS already uses is moved under HIERARCH PDS, so it cannot replace the
    // card that describes the file.
    EXPECT_EQ(f.string("HIERARCH PDS DATE"), "1999-01-01");
    EXPECT_EQ(f.integer("HIERARCH PDS NAXIS1"), 3);
    EXPECT_EQ(f.integer("NAXIS1"), 2);  // the image's own card is untouched
    // A sequence has no FITS type of its own, so it is kept as the text of the statement, inner
    // quotes included.
    EXPECT_EQ(f.string("SEQ"), "(1, 2, \"three\")");
    EXPECT_EQ(f.string("LIT"), "Mixed Case");
    double rate = 0;
    fits_read_key(f.get(), TDOUBLE, "RATE", &rate, nullptr, &status);
    EXPECT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(rate, 1000);

    const std::vector<std::string> cards = f.cards();
    // Compares the whole card without its padding, so extra text after the statement would count
    // as a miss.
    auto has = [&](const std::string& card) {
        return std::find_if(cards.begin(), cards.end(),
                            [&](const std::string& c) { return rtrim(c) == card; }) != cards.end();
    };
    EXPECT_TRUE(has("COMMENT SHORT = 13"));            // a name used before
    EXPECT_TRUE(has("COMMENT ACCENT = \"caf\\E9\""));  // a byte beyond ASCII
    EXPECT_TRUE(has("COMMENT BROKEN = (1, 2"));        // a value the reader could not read
    // The file's own date has the form of 2023-11-14T22:13:20, 19 characters, while the label's
    // 1999-01-01 has 10, so the length tells which of the two is in DATE.
    EXPECT_EQ(f.string("DATE").size(), 19u);           // the file's own date stays
}

// ------------------------------------------------------------ the file's own cards

TEST(FitsHeader, DateCreatorOriginAndRowOrder) {
    TestFrame t;
    exporttest::MakeFrame(t, 2, 2, 16, false);
    t.frame.sourceName = "C1234567.IMQ";
    t.frame.software = "ORN 1.0.0.104";
    FitsFile f(encode(t.frame));
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f.string("DATE"), "2023-11-14T22:13:20");  // frame.time, in UTC
    EXPECT_EQ(f.string("CREATOR"), "ORN 1.0.0.104");
    EXPECT_EQ(f.string("ORIGFILE"), "C1234567.IMQ");
    // Joins the text of the COMMENT cards, so the search need not know which card holds the
    // sentence, and a failure prints all of it.
    std::string all;
    for (const std::string& card : f.cards()) {
        if (card.rfind("COMMENT ", 0) == 0) {
            all += rtrim(card.substr(8));
        }
    }
    EXPECT_NE(all.find("Row 1 is the bottom line of the picture"), std::string::npos) << all;
}

// Several converter workers write FITS files at once: each file is the one a
// lone writer makes.
TEST(FitsThreads, WritersOnTwoThreadsMakeTheSameFiles) {
    // The frames differ in size, depth, sign and label, so anything shared between two writers at
    // work would show as differing bytes.
    TestFrame a, b;
    exporttest::MakeFrame(a, 300, 200, 16, false, 1);
    exporttest::MakeFrame(b, 123, 77, 8, true, 2);
    a.frame.label = pdsenc::JoinRecords(pdsenc::MarsFrameLabel(), false);
    b.frame.label = pdsenc::BrowseImageLabel();
    // Both reference files are made before the threads start, while one writer runs at a time.
    const Bytes wantA = encode(a.frame), wantB = encode(b.frame);
    // Each flag is written by one thread and read here after join(), so neither needs a lock or an
    // atomic.
    bool sameA = true, sameB = true;
    std::thread ta([&] {
        for (int i = 0; i < 20; ++i) {
            // After the first mismatch && skips the encoding, so the flag stays false for the rest
            // of the loop.
            sameA = sameA && pdsexport::EncodeFits(a.frame) == wantA;
        }
    });
    std::thread tb([&] {
        for (int i = 0; i < 20; ++i) {
            sameB = sameB && pdsexport::EncodeFits(b.frame) == wantB;
        }
    });
    ta.join();
    tb.join();
    EXPECT_TRUE(sameA);
    EXPECT_TRUE(sameB);
}

// ------------------------------------------------------------ other readers

struct VerifyCase {
    const char* name;
    int bits;
    bool isSigned;
    std::string label;
};

void PrintTo(const VerifyCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<VerifyCase> verifyCases() {
    // The numbers index HardLabels() by position: 4 is LinesOver80, 2 is Latin1Bytes and 9 is
    // Above64KB. A label inserted before them there shifts these cases without any error.
    return {
        {"OuterPlanet8", 8, false, pdsenc::JoinRecords(pdsenc::OuterPlanetFrameLabel(), false)},
        {"Mars16", 16, false, pdsenc::JoinRecords(pdsenc::MarsFrameLabel(), true)},
        {"Signed16", 16, true, pdsenc::DetachedImageLabel()},
        {"Signed8", 8, true, pdsenc::BrowseImageLabel()},
        {"HardLabel", 8, false,
         exporttest::HardLabels()[4].label + exporttest::HardLabels()[2].label},
        {"Above64KB", 16, false, exporttest::HardLabels()[9].label},
    };
}

class FitsVerify : public testing::TestWithParam<VerifyCase> {};

TEST_P(FitsVerify, FitsverifyFindsNothingWrong) {
    // The shell finds the program without running it; a non-zero status means it is absent, and
    // the test is skipped instead of failed.
    if (std::system("command -v fitsverify >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "fitsverify is not installed";
    }
    TestFrame t;
    exporttest::MakeFrame(t, 31, 17, GetParam().bits, GetParam().isSigned);
    t.frame.label = GetParam().label;
    testutils::TempDir dir;
    testutils::writeFile(dir.file("f.fits"), encode(t.frame));
    const std::string report = dir.file("report.txt");
    // Standard output is redirected first and standard error then joins it, so the report holds
    // both.
    const std::string command = "fitsverify '" + dir.file("f.fits") + "' > '" + report + "' 2>&1";
    const int rc = std::system(command.c_str());
    const Bytes text = testutils::readFile(report);
    const std::string out(text.begin(), text.end());
    EXPECT_EQ(rc, 0) << out;
    // The summary is checked along with the exit status, so that a mere warning fails the test as
    // well.
    EXPECT_NE(out.find("0 warning(s) and 0 error(s)"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Files, FitsVerify, testing::ValuesIn(verifyCases()),
                         [](const testing::TestParamInfo<VerifyCase>& info) {
                             return std::string(info.param.name);
                         });

// astropy, what most astronomers read FITS with: the picture upright with
// its scaling, a HIERARCH card by name, and the label rebuilt from
// header['COMMENT'] by the documented rules, in Python.
TEST(FitsAstropy, ReadsPictureCardsAndLabel) {
    // The system's Python, where Debian installs astropy, may not be the first on the path.
    std::string python;
    for (const char* candidate : {"python3", "/usr/bin/python3"}) {
        // Importing the module is the real test: an interpreter may exist without astropy. The
        // first candidate that succeeds is used for the check below.
        const std::string probe =
            std::string(candidate) + " -c 'import astropy.io.fits' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) {
            python = candidate;
            break;
        }
    }
    if (python.empty()) {
        GTEST_SKIP() << "python3-astropy is not installed";
    }
    TestFrame t;
    exporttest::MakeFrame(t, 5, 4, 16, false, 21);
    // The last line ends in three blanks and has no line end, so both the blanks and the missing
    // break have to survive the trip through the cards.
    t.frame.label = pdsenc::JoinRecords(pdsenc::OuterPlanetFrameLabel(), false) +
                    exporttest::HardLabels()[2].label + "TAIL = 1   ";
    testutils::TempDir dir;
    testutils::writeFile(dir.file("f.fits"), encode(t.frame));
    // The script compares raw bytes with its rebuilt text encoded as Latin-1, where character
    // codes 0 to 255 map to the same byte values.
    testutils::writeFile(dir.file("label.bin"), Bytes(t.frame.label.begin(), t.frame.label.end()));
    std::string expected;
    for (int y = 0; y < 4;
         ++y) {  // top row first; astropy's row 0 is the bottom, so it reverses them
        for (int x = 0; x < 5; ++x) {
            expected += std::to_string(t.at(x, y)) + " ";
        }
    }
    testutils::writeFile(dir.file("pixels.txt"), Bytes(expected.begin(), expected.end()));
    // A raw string keeps the backslashes for Python, whose own escapes and pattern need them. The
    // script repeats the steps of labelFromCards: find the block, decode the escapes, join '+'
    // parts, then add the line ends. It flips the rows before comparing pixels.
    const char* script = R"PY(
import re, sys
from astropy.io import fits
folder = sys.argv[1]
hdul = fits.open(folder + '/f.fits')
hdul.verify('exception')
h = hdul[0].header
data = hdul[0].data
want = [int(v) for v in open(folder + '/pixels.txt').read().split()]
got = [int(v) for v in data[::-1].ravel()]
assert got == want, (got, want)
assert h['IMAGE LINES'] == 800
comments = [str(c) for c in h['COMMENT']]
start = next(i for i, c in enumerate(comments) if c.startswith('PDS3 label, '))
end = comments.index('PDS3 label ends')
how = comments[start]
ending = '\r\n' if 'CR LF' in how else ('\n' if 'by LF' in how else '')
lines = []
for c in comments[start + 1:end]:
    body = re.sub(r'\\([0-9A-F]{2})', lambda m: chr(int(m.group(1), 16)), c[1:])
    if c[0] == '|':
        lines.append(body)
    else:
        lines[-1] += body
label = ending.join(lines) + ('' if 'except the last' in how else ending)
assert label.encode('latin-1') == open(folder + '/label.bin', 'rb').read(), repr(label)
print('astropy ok')
)PY";
    // strlen leaves out the terminating NUL, which does not belong in a Python source file.
    testutils::writeFile(dir.file("check.py"), Bytes(script, script + std::strlen(script)));
    // The folder is passed as the script's first argument, from which it opens the FITS file, the
    // pixels and the label.
    const std::string command = python + " '" + dir.file("check.py") + "' '" + dir.path().string() +
                                "' > '" + dir.file("out.txt") + "' 2>&1";
    const int rc = std::system(command.c_str());
    const Bytes out = testutils::readFile(dir.file("out.txt"));
    // A failed assert ends Python with a non-zero status, and its traceback, caught in out.txt,
    // becomes the failure message.
    EXPECT_EQ(rc, 0) << std::string(out.begin(), out.end());
}

}  // namespace
