// The label reader: every value form, comments, nesting and object paths,
// pointers, the END line and what lies after it, each problem and what is still
// read around it, the bounds on hostile text, and labels of each kind that data
// volumes carry.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "decodefixtures.h"
#include "pdslabel.h"
#include "testimages.h"
#include "testlabels.h"

namespace pds {

// Readable kinds in failure messages.
std::ostream& operator<<(std::ostream& out, ValueKind kind) {
    // The kind's numeric value is the index here, so the names must stand in the order in which
    // ValueKind declares its kinds. A kind added there without a name here would make the lookup
    // below read past the end of the array.
    static const char* const kNames[] = {"Integer", "Real",     "Text", "Symbol", "Literal",
                                         "Time",    "Sequence", "Set",  "Invalid"};
    // The operator lives in namespace pds because GoogleTest finds a printer by the namespace of
    // the type it prints; in the unnamed namespace below it would not be found.
    return out << kNames[static_cast<int>(kind)];
}

}  // namespace pds

namespace {

using pds::LabelValue;
using pds::ParseLabel;
using pds::PdsLabel;
using pds::ValueKind;

// Gives a text with LF line ends CR LF ones by putting a CR before each LF, so "A\nB\n" grows from
// 4 bytes to 6. The input must have plain LF ends: a CR LF already there would become CR CR LF.
std::string crlf(std::string_view lfText) {
    std::string out;
    for (const char c : lfText) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// Problems as "line: message", to compare whole lists in one assertion.
std::vector<std::string> problemsOf(const PdsLabel& label) {
    std::vector<std::string> out;
    for (const auto& p : label.problems) {
        // The messages are compared word for word throughout these tests, so a change of wording
        // in the reader has to be made here too.
        out.push_back(std::to_string(p.line) + ": " + p.message);
    }
    return out;
}

// Statements as "PATH.KEYWORD=raw" ("KEYWORD=raw" at the top level).
std::vector<std::string> statementsOf(const PdsLabel& label) {
    std::vector<std::string> out;
    for (const auto& s : label.statements) {
        // A statement outside any block has an empty object, and the point is added only after a
        // path that is there. The raw form is used, not the value, so that a list compared with
        // this also checks how values are written back.
        out.push_back((s.object.empty() ? "" : s.object + ".") + s.keyword + "=" + s.value.raw);
    }
    return out;
}

// The value of the one statement of "KEY = <valueText>" and END, read without problems.
LabelValue valueOf(const std::string& valueText) {
    const PdsLabel label = ParseLabel("KEY = " + valueText + "\r\nEND\r\n");
    // These are EXPECT and not ASSERT because the ASSERT macros return without a value, which a
    // function that returns a LabelValue can't do. The check for an empty list below then keeps a
    // failed read from indexing into nothing.
    EXPECT_EQ(problemsOf(label), std::vector<std::string>{}) << valueText;
    EXPECT_EQ(label.statements.size(), 1u) << valueText;
    return label.statements.empty() ? LabelValue() : label.statements[0].value;
}

// ---------------------------------------------------------------- values

struct ScalarCase {
    // Used as the last part of the test's name, so it must be unique in the suite and hold only
    // letters and digits.
    const char* name;
    const char* written;
    ValueKind kind;
    const char* text;  // Text, Symbol, Literal, Time
    double number;     // Integer, Real
    const char* unit;
    const char* raw;  // null: as written
};

class Scalar : public testing::TestWithParam<ScalarCase> {};

// Writes one value into a small label and compares each part that applies to its kind: numbers are
// checked for number and integer, the others for text. The column that does not apply is not
// compared, so 0 or "" there states nothing about the reader.
TEST_P(Scalar, KindValueUnitAndRaw) {
    const ScalarCase& c = GetParam();
    const LabelValue v = valueOf(c.written);
    EXPECT_EQ(v.kind, c.kind);
    // raw is what was written, not a normal form: "16#ff#" stays as it is while the integer is
    // 255, and "jupiter" stays in lower case while the text is "JUPITER". Only a case whose
    // surroundings are dropped, such as a trailing comment, gives its own raw.
    EXPECT_EQ(v.raw, c.raw ? c.raw : c.written);
    EXPECT_EQ(v.unit, c.unit);
    // None of the values here is a sequence or a set, so items has to stay empty.
    EXPECT_TRUE(v.items.empty());
    if (v.isNumber()) {
        EXPECT_DOUBLE_EQ(v.number, c.number);
        if (c.kind == ValueKind::Integer) {
            // The expected integer comes out of a double, which is exact only up to 2^53. Larger
            // integers can't be checked through this table and have their own test,
            // IntegersToTheEndsOfTheirRange.
            EXPECT_EQ(v.integer, static_cast<std::int64_t>(c.number));
        }
    } else {
        EXPECT_EQ(v.text, c.text);
    }
}

// The based numbers show radix#digits#: 2#11111110# is 254, and 8#-17# is -(1*8 + 7) = -15, with
// the sign allowed on either side of the radix. A point or an exponent makes a Real, even in 1e3.
// Units are trimmed and put in upper case, so "<  KM/S >" gives "KM/S". Symbols are put in upper
// case too, but quoted texts, literals and times keep their case, as the small t in the ZoneOffset
// case shows.
INSTANTIATE_TEST_SUITE_P(
    Values, Scalar,
    testing::Values(
        ScalarCase{"Integer", "800", ValueKind::Integer, "", 800, "", nullptr},
        ScalarCase{"Negative", "-12", ValueKind::Integer, "", -12, "", nullptr},
        ScalarCase{"PlusSign", "+3", ValueKind::Integer, "", 3, "", nullptr},
        ScalarCase{"BinaryBased", "2#11111110#", ValueKind::Integer, "", 254, "", nullptr},
        ScalarCase{"HexBased", "16#FF#", ValueKind::Integer, "", 255, "", nullptr},
        ScalarCase{"HexLowerDigits", "16#ff#", ValueKind::Integer, "", 255, "", nullptr},
        ScalarCase{"SignBeforeRadix", "-16#FF#", ValueKind::Integer, "", -255, "", nullptr},
        ScalarCase{"SignAfterRadix", "8#-17#", ValueKind::Integer, "", -15, "", nullptr},
        ScalarCase{"Real", "1.5", ValueKind::Real, "", 1.5, "", nullptr},
        ScalarCase{"PointWithoutFraction", "-2.E3", ValueKind::Real, "", -2000, "", nullptr},
        ScalarCase{"NegativeExponent", "1.0E-05", ValueKind::Real, "", 1.0e-5, "", nullptr},
        ScalarCase{"ExponentWithoutPoint", "1e3", ValueKind::Real, "", 1000, "", nullptr},
        ScalarCase{"LeadingPoint", "+.5", ValueKind::Real, "", 0.5, "", nullptr},
        ScalarCase{"RealWithUnit", "1.440 <SECONDS>", ValueKind::Real, "", 1.44, "SECONDS",
                   nullptr},
        ScalarCase{"UnitInLowerCase", "2049 <bytes>", ValueKind::Integer, "", 2049, "BYTES",
                   nullptr},
        ScalarCase{"UnitWithBlanks", "3<  KM/S >", ValueKind::Integer, "", 3, "KM/S", nullptr},
        ScalarCase{"Text", "\"Mixed Case, with = and (\"", ValueKind::Text,
                   "Mixed Case, with = and (", 0, "", nullptr},
        ScalarCase{"EmptyText", "\"\"", ValueKind::Text, "", 0, "", nullptr},
        ScalarCase{"CommentInsideText", "\"see /* this */\"", ValueKind::Text, "see /* this */", 0,
                   "", nullptr},
        ScalarCase{"Symbol", "jupiter", ValueKind::Symbol, "JUPITER", 0, "", nullptr},
        ScalarCase{"SymbolWithSlash", "N/A", ValueKind::Symbol, "N/A", 0, "", nullptr},
        ScalarCase{"SymbolWithDigit", "Voyager_2", ValueKind::Symbol, "VOYAGER_2", 0, "", nullptr},
        ScalarCase{"Literal", "'Mixed Case'", ValueKind::Literal, "Mixed Case", 0, "", nullptr},
        ScalarCase{"DateTime", "1979-03-05T12:00:00.000Z", ValueKind::Time,
                   "1979-03-05T12:00:00.000Z", 0, "", nullptr},
        ScalarCase{"DayOfYear", "1979-064T12:00:00", ValueKind::Time, "1979-064T12:00:00", 0, "",
                   nullptr},
        ScalarCase{"Date", "2003-11-02", ValueKind::Time, "2003-11-02", 0, "", nullptr},
        ScalarCase{"ClockOnly", "12:30:05", ValueKind::Time, "12:30:05", 0, "", nullptr},
        ScalarCase{"ZoneOffset", "1979-03-05t12:00-07:00", ValueKind::Time,
                   "1979-03-05t12:00-07:00", 0, "", nullptr},
        ScalarCase{"TrailingBlanksAndComment", "42   /* note */  ", ValueKind::Integer, "", 42, "",
                   "42"}),
    [](const testing::TestParamInfo<ScalarCase>& info) { return info.param.name; });

struct InvalidCase {
    const char* name;
    const char* written;
};

class InvalidValue : public testing::TestWithParam<InvalidCase> {};

// A value that cannot be read is kept as Invalid with its text, reported on its
// line, and the next statement is read as usual.
TEST_P(InvalidValue, KeptWithItsTextAndReported) {
    // The written form must be one that raw gives back unchanged, since it is expected both in the
    // message and in the statement. A value with a comment or a line break in it would not fit
    // this test.
    const std::string written = GetParam().written;
    const PdsLabel label = ParseLabel("A = 1\r\nKEY = " + written + "\r\nB = 2\r\nEND\r\n");
    EXPECT_EQ(problemsOf(label),
              std::vector<std::string>{"2: cannot read the value \"" + written + "\" of KEY"});
    // An ASSERT, since the index 1 below needs the second statement to be there.
    ASSERT_EQ(statementsOf(label), (std::vector<std::string>{"A=1", "KEY=" + written, "B=2"}));
    const LabelValue& v = label.statements[1].value;
    EXPECT_EQ(v.kind, ValueKind::Invalid);
    // An unreadable number leaves no partial result: 12ABC gives 0 and not 12, and an integer that
    // is too large is not clamped to the end of the range.
    EXPECT_EQ(v.number, 0);
    EXPECT_EQ(v.integer, 0);
}

// Several cases lie one step outside what is accepted: 9223372036854775808 is INT64_MAX + 1 and
// does not turn into a Real, 2#102# has a digit 2 in radix 2, 17 and 1 are just outside the
// radixes read, and day 367 is one more than a leap year has. A sign may stand before the radix or
// after it, but -16#-FF# with both is refused. 1979-13-01 has the form of a date, and is reported
// instead of being read as something else.
INSTANTIATE_TEST_SUITE_P(
    Values, InvalidValue,
    testing::Values(
        InvalidCase{"DigitsThenLetters", "12ABC"}, InvalidCase{"DigitOutsideRadix", "2#102#"},
        InvalidCase{"RadixTooLarge", "17#1#"}, InvalidCase{"RadixOne", "1#0#"},
        InvalidCase{"BasedNotClosed", "2#101"}, InvalidCase{"TwoSigns", "--5"},
        InvalidCase{"SignAlone", "+"}, InvalidCase{"IntegerTooLarge", "9223372036854775808"},
        InvalidCase{"RealTooLarge", "1.0E999"}, InvalidCase{"TwoPoints", "1.2.3"},
        InvalidCase{"ExponentWithoutDigits", "1.5E"}, InvalidCase{"MonthThirteen", "1979-13-01"},
        InvalidCase{"HourTwentyFive", "1979-03-05T25:00"}, InvalidCase{"DayOfYear367", "1979-367"},
        InvalidCase{"SymbolWithHash", "A#B"}, InvalidCase{"SignsBothSidesOfRadix", "-16#-FF#"},
        InvalidCase{"BasedEmptyDigits", "16##"}),
    [](const testing::TestParamInfo<InvalidCase>& info) { return info.param.name; });

// The negative end reaches one further than the positive one: the digits of INT64_MIN are 2^63,
// which does not fit in a signed 64-bit integer before the sign is applied. The cases hold this
// for decimal and for based numbers, where a 1 and 63 zeros in radix 2 make the same 2^63.
TEST(LabelValues, IntegersToTheEndsOfTheirRange) {
    EXPECT_EQ(valueOf("9223372036854775807").integer, INT64_MAX);
    EXPECT_EQ(valueOf("-9223372036854775808").integer, INT64_MIN);
    EXPECT_EQ(valueOf("16#7FFFFFFFFFFFFFFF#").integer, INT64_MAX);
    EXPECT_EQ(valueOf("-2#1" + std::string(63, '0') + "#").integer, INT64_MIN);
    EXPECT_EQ(valueOf("16#+7F#").integer, 127);
    // The value is -2^63, a power of two, so a double holds it exactly and number must not be off
    // by rounding.
    EXPECT_DOUBLE_EQ(valueOf("-9223372036854775808").number, -9223372036854775808.0);
}

// Items are full values of their own, with kind, text, unit and raw, and they can hold items
// again. The round brackets give a Sequence and the braces a Set.
TEST(LabelValues, SequencesSetsAndNesting) {
    LabelValue v = valueOf("(1, 2.5, LOW)");
    EXPECT_EQ(v.kind, ValueKind::Sequence);
    ASSERT_EQ(v.items.size(), 3u);
    EXPECT_EQ(v.items[0].kind, ValueKind::Integer);
    EXPECT_EQ(v.items[0].integer, 1);
    EXPECT_EQ(v.items[1].kind, ValueKind::Real);
    EXPECT_EQ(v.items[2].text, "LOW");
    // An item's raw holds the item alone, without the blank before it or the comma and bracket
    // after it.
    EXPECT_EQ(v.items[2].raw, "LOW");
    EXPECT_EQ(v.raw, "(1, 2.5, LOW)");

    v = valueOf("{red, \"Green\"}");
    EXPECT_EQ(v.kind, ValueKind::Set);
    ASSERT_EQ(v.items.size(), 2u);
    // Symbols inside a set are put in upper case just as they are outside one, while the quoted
    // "Green" beside it keeps its case.
    EXPECT_EQ(v.items[0].text, "RED");
    EXPECT_EQ(v.items[1].kind, ValueKind::Text);
    EXPECT_EQ(v.items[1].text, "Green");

    v = valueOf("((1,2),(3,4))");
    ASSERT_EQ(v.items.size(), 2u);
    EXPECT_EQ(v.items[1].kind, ValueKind::Sequence);
    // No blank is put in after the comma, unlike the multi-line case below where a line break
    // becomes one: raw follows what was written.
    EXPECT_EQ(v.items[1].raw, "(3,4)");
    ASSERT_EQ(v.items[1].items.size(), 2u);
    EXPECT_EQ(v.items[1].items[1].integer, 4);

    // Brackets with nothing but a blank between them are a sequence without items, not an invalid
    // value. valueOf has already checked that no problem was listed.
    v = valueOf("( )");
    EXPECT_EQ(v.kind, ValueKind::Sequence);
    EXPECT_TRUE(v.items.empty());

    v = valueOf("(1 <KM>, 2.5 <km>)");
    ASSERT_EQ(v.items.size(), 2u);
    EXPECT_EQ(v.items[0].unit, "KM");
    EXPECT_EQ(v.items[0].raw, "1 <KM>");
    EXPECT_EQ(v.items[1].unit, "KM");
    // The units belong to the items. The sequence around them has none, even when all items agree.
    EXPECT_EQ(v.unit, "");
}

// Values over several lines: the text keeps its line breaks (as LF), raw is one
// line, and the lines after are counted right whether lines end in CR LF or LF.
TEST(LabelValues, MultiLineValuesInCrLfAndLf) {
    const std::string lf =
        "NOTE = \"First line,\n"
        "        second line\"\n"
        "LIST = (1,\n"
        "        2, /* two */\n"
        "        3)\n"
        "AFTER = 4\n"
        "END\n";
    // The same expectations hold for both forms, so a CR must not show up in a text or in a raw
    // and must not count as a line of its own.
    for (const std::string& text : {lf, crlf(lf)}) {
        const PdsLabel label = ParseLabel(text);
        EXPECT_TRUE(label.problems.empty());
        ASSERT_EQ(label.statements.size(), 3u);
        const LabelValue& note = label.statements[0].value;
        // text keeps the eight blanks of indentation after the line break. raw, below, turns the
        // break and those blanks into a single blank.
        EXPECT_EQ(note.text, "First line,\n        second line");
        EXPECT_EQ(note.raw, "\"First line, second line\"");
        const LabelValue& list = label.statements[1].value;
        // The comment after the 2 is dropped from raw, and so is the line break behind it: only
        // one blank is left between the comma and the 3.
        EXPECT_EQ(list.raw, "(1, 2, 3)");
        ASSERT_EQ(list.items.size(), 3u);
        EXPECT_EQ(list.items[2].integer, 3);
        // A statement has the line of its keyword, and the three lines of LIST must be counted
        // before AFTER gets its number.
        EXPECT_EQ(label.statements[1].line, 3);
        EXPECT_EQ(label.statements[2].line, 6);
        EXPECT_EQ(label.endOffset, text.size());
    }
}

TEST(LabelValues, CommentsWhereverABlankMayStand) {
    const PdsLabel label =
        ParseLabel(crlf("/* leading */ A = 1\n"
                        "B /* between keyword and = */ = 2\n"
                        "C = /* before the value */ 3\n"
                        "D = 4 /* after the value */\n"
                        "E = (5, /* inside */ 6)\n"
                        "/* a comment\n"
                        "   over two lines */\n"
                        "F = 7 /* a comment that\n"
                        "         runs on after a value */\n"
                        "G = N/A/* right after a symbol */\n"
                        "H = \"/* not a comment */\"\n"
                        "I =\n"
                        "   /* the value on the next line */ 8\n"
                        "END /* closing */\n"));
    // The problems are compared as a list and not just counted, so a failure shows which comment
    // was misread.
    EXPECT_EQ(problemsOf(label), std::vector<std::string>{});
    // E loses the comment between its items, but H keeps its own, since inside quotes the same
    // characters are text. In G the slash of N/A belongs to the symbol, while the slash of the
    // comment right behind it does not.
    EXPECT_EQ(statementsOf(label),
              (std::vector<std::string>{"A=1", "B=2", "C=3", "D=4", "E=(5, 6)", "F=7", "G=N/A",
                                        "H=\"/* not a comment */\"", "I=8"}));
    std::vector<int> lines;
    for (const auto& s : label.statements) {
        lines.push_back(s.line);
    }
    EXPECT_EQ(lines, (std::vector<int>{1, 2, 3, 4, 5, 8, 10, 11, 12}));
    EXPECT_EQ(label.statements[7].value.text, "/* not a comment */");
    EXPECT_TRUE(label.endFound);
}

// ---------------------------------------------------------------- keywords and nesting

TEST(LabelKeywords, SfduLinesNamespacesAndCase) {
    // Keywords are wider than plain names: the points that fill up the first one are part of it,
    // digits may come anywhere, and a colon parts a namespace from the name. Keywords are put in
    // upper case, and END is known in any case.
    const PdsLabel label =
        ParseLabel(crlf("NJPL1I00PDS1.......... = SFDU_LABEL\n"
                        "CCSD3ZF0000100000001NJPL3IF0PDS200000001 = SFDU_LABEL\n"
                        "MRO:Observation_Type = \"x\"\n"
                        "target_name = io\n"
                        "End\n"));
    EXPECT_TRUE(label.problems.empty());
    ASSERT_EQ(label.statements.size(), 4u);
    EXPECT_EQ(label.statements[0].keyword, "NJPL1I00PDS1..........");
    EXPECT_EQ(label.statements[0].value.text, "SFDU_LABEL");
    EXPECT_EQ(label.statements[1].keyword, "CCSD3ZF0000100000001NJPL3IF0PDS200000001");
    EXPECT_EQ(label.statements[2].keyword, "MRO:OBSERVATION_TYPE");
    EXPECT_EQ(label.statements[3].keyword, "TARGET_NAME");
    EXPECT_EQ(label.statements[3].value.text, "IO");
    EXPECT_TRUE(label.endFound);
}

// Shared by the two tests that follow, which rely on the line numbers at the right and on the
// order of the statements. It holds a group in an object, an object closed without its name, one
// opened with BEGIN_OBJECT, and a second block named IMAGE whose MEAN lies directly inside it,
// unlike that of the first.
const char kNested[] =
    "A = 1\n"                 // 1
    "OBJECT = IMAGE\n"        // 2
    "  LINES = 800\n"         // 3
    "  GROUP = STATS\n"       // 4
    "    MEAN = 3.5\n"        // 5
    "  END_GROUP = STATS\n"   // 6
    "  OBJECT = inner\n"      // 7
    "    LINES = 7\n"         // 8
    "  END_OBJECT\n"          // 9
    "  SAMPLES = 10\n"        // 10
    "END_OBJECT = IMAGE\n"    // 11
    "B = 2\n"                 // 12
    "BEGIN_OBJECT = IMAGE\n"  // 13
    "  LINES = 900\n"         // 14
    "  MEAN = 1\n"            // 15
    "END_OBJECT = IMAGE\n"    // 16
    "END\n";

TEST(LabelNesting, ObjectPathsAndBlocks) {
    const PdsLabel label = ParseLabel(kNested);
    EXPECT_TRUE(label.problems.empty());
    // The lines that open and close blocks are not statements: they show only in the paths. After
    // the nameless END_OBJECT the path is IMAGE again, as SAMPLES shows.
    EXPECT_EQ(statementsOf(label),
              (std::vector<std::string>{"A=1", "IMAGE.LINES=800", "IMAGE.STATS.MEAN=3.5",
                                        "IMAGE.INNER.LINES=7", "IMAGE.SAMPLES=10", "B=2",
                                        "IMAGE.LINES=900", "IMAGE.MEAN=1"}));
    struct Want {
        const char* name;
        const char* path;
        bool group;
        int line;
        // Indexes into label.statements, from the first one in the block up to but not including
        // end. Statements of inner blocks count as well.
        std::size_t first, end;
    };
    // The first IMAGE holds statements 1 to 4: LINES, the MEAN of STATS, the LINES of INNER, and
    // SAMPLES, so its range is 1 to 5. B is statement 5 and lies in no block, so the second IMAGE
    // starts at 6. The blocks are listed in the order in which they open, which puts IMAGE before
    // the STATS that closes earlier.
    const Want want[] = {{"IMAGE", "IMAGE", false, 2, 1, 5},
                         {"STATS", "IMAGE.STATS", true, 4, 2, 3},
                         {"INNER", "IMAGE.INNER", false, 7, 3, 4},
                         {"IMAGE", "IMAGE", false, 13, 6, 8}};
    // An ASSERT, since the loop uses the same index for both lists.
    ASSERT_EQ(label.objects.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        const pds::LabelObject& o = label.objects[i];
        EXPECT_EQ(o.name, want[i].name) << i;
        EXPECT_EQ(o.path, want[i].path) << i;
        EXPECT_EQ(o.group, want[i].group) << i;
        EXPECT_EQ(o.line, want[i].line) << i;
        EXPECT_EQ(o.firstStatement, want[i].first) << i;
        EXPECT_EQ(o.endStatement, want[i].end) << i;
    }
}

TEST(LabelNesting, FindAndFindIn) {
    const PdsLabel label = ParseLabel(kNested);
    // All lookups are made up front and compared in one loop, with the line of the statement found
    // as the proof that it is the right one: LINES alone occurs three times in the text.
    struct Lookup {
        const char* what;
        const pds::LabelStatement* found;
        int line;  // 0: none
    };
    const Lookup lookups[] = {
        {"find A", label.find("A"), 1},
        {"find LINES at the top", label.find("LINES"), 0},
        {"find LINES in IMAGE: the first IMAGE", label.find("LINES", "IMAGE"), 3},
        {"find ignores case", label.find("lines", "image"), 3},
        {"find MEAN in IMAGE: only directly inside", label.find("MEAN", "IMAGE"), 15},
        {"find in a nested path", label.find("MEAN", "IMAGE.STATS"), 5},
        {"findIn IMAGE", label.findIn("IMAGE", "LINES"), 3},
        {"findIn IMAGE: not in its inner blocks", label.findIn("IMAGE", "MEAN"), 0},
        {"findIn a group", label.findIn("STATS", "MEAN"), 5},
        {"findIn an object at depth 2", label.findIn("INNER", "LINES"), 8},
        {"findIn ignores case", label.findIn("inner", "lines"), 8},
        {"findIn an object not there", label.findIn("TABLE", "ROWS"), 0},
        {"findIn a keyword not there", label.findIn("IMAGE", "ROWS"), 0},
    };
    for (const Lookup& l : lookups) {
        if (l.line == 0) {
            EXPECT_EQ(l.found, nullptr) << l.what;
        } else {
            // An ASSERT, because the next line reads through the pointer.
            ASSERT_NE(l.found, nullptr) << l.what;
            EXPECT_EQ(l.found->line, l.line) << l.what;
        }
    }
    ASSERT_NE(label.findObject("inner"), nullptr);
    // findObject matches the bare name of a nested block, in any case, while path gives the way
    // down to it.
    EXPECT_EQ(label.findObject("INNER")->path, "IMAGE.INNER");
}

// Two blocks of one name: findIn looks in the first only, even where the
// second holds the keyword.
TEST(LabelNesting, FindInStaysInTheFirstObjectOfItsName) {
    const PdsLabel label = ParseLabel(
        "OBJECT = IMAGE\n BANDS = 1\nEND_OBJECT\nOBJECT = IMAGE\n LINES = 9\nEND_OBJECT\nEND\n");
    EXPECT_EQ(label.findIn("IMAGE", "LINES"), nullptr);
    ASSERT_NE(label.find("LINES", "IMAGE"), nullptr);
    EXPECT_EQ(label.find("LINES", "IMAGE")->line, 5);
}

// ---------------------------------------------------------------- pointers

struct PointerCase {
    const char* name;
    const char* written;
    bool valid;
    const char* file;
    // Counted from 1, in records or in bytes as inBytes says. A file named without a place gives
    // 1, its beginning.
    std::int64_t location;
    bool inBytes;
};

class Pointer : public testing::TestWithParam<PointerCase> {};

// Goes through ParseLabel first, since ReadPointer works on a value already read. The problems of
// the label are not compared here: only the pointer is under test.
TEST_P(Pointer, ReadInEveryForm) {
    const PointerCase& c = GetParam();
    const PdsLabel label = ParseLabel(std::string("^IMAGE = ") + c.written + "\nEND\n");
    ASSERT_EQ(label.statements.size(), 1u);
    // The caret stays in the keyword, so a pointer to IMAGE and a keyword IMAGE can't be mixed up
    // in a lookup.
    EXPECT_EQ(label.statements[0].keyword, "^IMAGE");
    const pds::PointerTarget t = pds::ReadPointer(label.statements[0].value);
    EXPECT_EQ(t.valid, c.valid);
    EXPECT_EQ(t.file, c.file);
    EXPECT_EQ(t.location, c.location);
    EXPECT_EQ(t.inBytes, c.inBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Pointer,
    testing::Values(
        PointerCase{"Record", "60", true, "", 60, false},
        PointerCase{"Byte", "2049 <BYTES>", true, "", 2049, true},
        PointerCase{"FileAndRecord", "(\"F123.IMG\", 12)", true, "F123.IMG", 12, false},
        PointerCase{"FileAndByte", "(\"F123.IMG\", 2049 <BYTES>)", true, "F123.IMG", 2049, true},
        PointerCase{"DetachedFile", "\"f123.img\"", true, "f123.img", 1, false},
        PointerCase{"FileWithDirectories", "(\"[DATA.C1234XX]F123.IMG\", 3)", true,
                    "[DATA.C1234XX]F123.IMG", 3, false},
        PointerCase{"RecordZero", "0", false, "", 1, false},
        PointerCase{"NegativeRecord", "-5", false, "", 1, false},
        PointerCase{"OtherUnit", "12 <SECONDS>", false, "", 1, false},
        PointerCase{"Real", "12.0", false, "", 1, false},
        PointerCase{"Symbol", "F123", false, "", 1, false},
        PointerCase{"EmptyName", "\"\"", false, "", 1, false},
        PointerCase{"ItemsSwapped", "(12, \"F123.IMG\")", false, "", 1, false},
        PointerCase{"NameAlone", "(\"F123.IMG\")", true, "F123.IMG", 1, false},
        PointerCase{"SingleQuoted", "('n1.cropped.img', 5)", true, "n1.cropped.img", 5, false},
        PointerCase{"UnquotedName", "(TC_mini.img, 1 <BYTES>)", true, "TC_mini.img", 1, true},
        PointerCase{"UnquotedAlone", "T0897_cropped.IMG", true, "T0897_cropped.IMG", 1, false},
        PointerCase{"UnquotedWithoutExtension", "(F123, 12)", false, "", 1, false},
        PointerCase{"ThreeItems", "(\"F123.IMG\", 1, 2)", false, "", 1, false},
        PointerCase{"Set", "{\"F123.IMG\", 12}", false, "", 1, false}),
    [](const testing::TestParamInfo<PointerCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- the END line

struct EndCase {
    const char* name;
    std::string text;
    // Counted in bytes from the start of text to just behind the line break of the END line, or to
    // the end of the word END when no line break follows.
    std::size_t endOffset;
};

class EndLine : public testing::TestWithParam<EndCase> {};

// END ends the label exactly: endOffset is just past its line, and nothing
// after it is read, however it looks.
TEST_P(EndLine, EndsTheLabelExactly) {
    const EndCase& c = GetParam();
    const PdsLabel label = ParseLabel(c.text);
    // The statement A must be the only one and the problem list empty, so anything read from the
    // tail behind END shows in at least one of these checks.
    EXPECT_TRUE(label.endFound);
    EXPECT_EQ(label.endOffset, c.endOffset);
    EXPECT_EQ(problemsOf(label), std::vector<std::string>{});
    EXPECT_EQ(statementsOf(label), std::vector<std::string>{"A=1"});
}

// Each part would leave a trace if it were read: a good statement, an open quote, bytes that are
// not text, an open comment and an OBJECT. The slash after \xFF also ends that escape; a digit or
// a letter from A to F in its place would be taken as part of the number.
const char kBinaryTail[] = "B = 2\r\n\"\x01\xFF/* OBJECT = X\r\n";

// With CR LF, "A = 1" takes 7 bytes and END 5, which makes 12; with LF it is 6 + 4 = 10. Blanks
// and a comment on the END line belong to it: 7 + 20 = 27. NUL bytes or blanks used as padding do
// not, so NulPadding stops at 10 of 14 bytes. That case gives its length because a string made
// from the bare literal would end at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Texts, EndLine,
    testing::Values(
        EndCase{"CrLf", std::string("A = 1\r\nEND\r\n") + kBinaryTail, 12},
        EndCase{"Lf", std::string("A = 1\nEND\n") + kBinaryTail, 10},
        EndCase{"LowerCaseWithBlanksAndComment",
                std::string("A = 1\r\n  end  /* last */ \r\n") + kBinaryTail, 27},
        EndCase{"EndOfText", "A = 1\r\nEND", 10},
        EndCase{"NulPadding", std::string("A = 1\r\nEND\0\0\0\0", 14), 10},
        EndCase{"BlankPadding", "A = 1\r\nEND\r\n" + std::string(500, ' '), 12},
        EndCase{"AfterObjects",
                std::string("A = 1\r\nOBJECT = I\r\nEND_OBJECT\r\nEND\r\n") + kBinaryTail, 36}),
    [](const testing::TestParamInfo<EndCase>& info) { return info.param.name; });

// END alone is not enough to stop: the word has to end there, and no "=" may follow it. "END = 3"
// is therefore a statement like any other, and the label goes on to the END line after it.
TEST(LabelEnd, WordsThatStartWithEndAreStatements) {
    const PdsLabel label = ParseLabel("ENDX = 1\nEND_TIME = 2\nEND = 3\nEND\n");
    EXPECT_EQ(statementsOf(label), (std::vector<std::string>{"ENDX=1", "END_TIME=2", "END=3"}));
    EXPECT_TRUE(label.endFound);
    EXPECT_EQ(label.endOffset, std::strlen("ENDX = 1\nEND_TIME = 2\nEND = 3\nEND\n"));
}

// A label whose END line finishes on the last byte of a page, followed by a
// page that cannot be read: any look past endOffset would crash the test.
class GuardedText {
public:
    explicit GuardedText(const std::string& label) {
        m_page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        // The label's size rounded up to whole pages, and one page more for the guard: 12 bytes
        // need (12 + 4095) / 4096 + 1 = 2 pages.
        m_pages = (label.size() + m_page - 1) / m_page + 1;
        void* base = mmap(nullptr, m_pages * m_page, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) {
            return;
        }
        m_base = static_cast<char*>(base);
        // The guard is always the last page of the mapping. Any spare bytes therefore lie before
        // the label and not between it and the guard, where a read too far would go unnoticed.
        char* guard = m_base + (m_pages - 1) * m_page;
        // Access is taken away from the guard page only, so the label can still be copied into the
        // pages before it.
        mprotect(guard, m_page, PROT_NONE);
        m_start = guard - label.size();
        std::memcpy(m_start, label.data(), label.size());
        m_labelSize = label.size();
    }
    // Releases the whole mapping, guard page included. m_base is still null if mapping failed, and
    // then there is nothing to release.
    ~GuardedText() {
        if (m_base != nullptr) {
            munmap(m_base, m_pages * m_page);
        }
    }
    // The object owns its mapping: a copy would unmap the same pages a second time.
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    bool ok() const { return m_base != nullptr; }
    // The label and, as far as the reader is told, a page of data behind it.
    std::string_view text() const { return std::string_view(m_start, m_labelSize + m_page); }

private:
    std::size_t m_page = 0;
    // Counts the guard page too, so it gives the length to unmap.
    std::size_t m_pages = 0;
    char* m_base = nullptr;
    // Where the label begins, which is not where the mapping begins unless the label fills its
    // pages exactly.
    char* m_start = nullptr;
    std::size_t m_labelSize = 0;
};

TEST(LabelEnd, NothingPastTheEndLineIsEverRead) {
    const std::vector<std::string> labels = {
        "A = 1\r\nEND\r\n",
        "A = 1\nend\n",
        "A = 1\r\nEND /* last */\r\n",
        // Searches for a closing quote, comment or bracket stop at END.
        "A = \"never closed\r\nB = 2\r\nEND\r\n",
        "A = 1 /* never closed\r\nEND\r\n",
        "A = (1,\r\n  2,\r\nEND\r\n",
        "OBJECT = IMAGE\r\nA = \"x\r\nEND\r\n",
    };
    {
        // The guard itself: the byte just past the label cannot be read.
        GuardedText guarded(labels[0]);
        // Without a mapping there is no start for text(), so the test stops here.
        ASSERT_TRUE(guarded.ok());
        const char* past = guarded.text().data() + labels[0].size();
        // The read happens in a child process, whose death is the expected result. Without this
        // check the loop below could pass just because the guard was not working. The empty
        // pattern accepts any output.
        EXPECT_DEATH(
            {
                volatile char c = *past;
                (void)c;
            },
            "");
    }
    for (const std::string& l : labels) {
        GuardedText guarded(l);
        ASSERT_TRUE(guarded.ok());
        // The view reaches a page further than the label, so the reader can't learn from its
        // length where to stop. It has to find the END line, and even a look for more blanks or an
        // "=" on the line after it would hit the guard.
        const PdsLabel label = ParseLabel(guarded.text());
        EXPECT_TRUE(label.endFound) << l;
        // Holds for the labels with an open quote, comment or bracket as well: END counts as the
        // end of the label although it stands inside what was left open.
        EXPECT_EQ(label.endOffset, l.size()) << l;
    }
}

// ---------------------------------------------------------------- problems

struct ProblemCase {
    const char* name;
    std::string text;
    std::vector<std::string> problems;    // "line: message"
    std::vector<std::string> statements;  // as statementsOf
};

class Problem : public testing::TestWithParam<ProblemCase> {};

// Each problem is reported on its line in plain words, and everything around
// it is still read, in CR LF and LF texts alike.
TEST_P(Problem, ReportedAndReadAround) {
    const ProblemCase& c = GetParam();
    // Both forms share one list of expected problems, so a CR must never appear in a message or in
    // the raw of a value that was broken off.
    for (const std::string& text : {c.text, crlf(c.text)}) {
        const PdsLabel label = ParseLabel(text);
        EXPECT_EQ(problemsOf(label), c.problems);
        EXPECT_EQ(statementsOf(label), c.statements);
    }
}

// Text left open goes back to its own line: after B = "open, the value is that line alone and C is
// still read. A sequence or set runs on until a line looks like a statement or is END, which gives
// "{X, Y" in one case. A closing line with the wrong name still closes the block, so B = 1 is at
// the top level again, and END_OBJECT = IMAGE closes an open TABLE inside it too. An unclosed
// block is reported where that is noticed, with its opening line in brackets. NulAfterValue gives
// its length, 17, because of the NUL inside.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Problem,
    testing::Values(
        ProblemCase{"LineWithoutEquals",
                    "A = 1\nJUNK TEXT\nB = 2\nEND\n",
                    {"2: no \"=\" after JUNK"},
                    {"A=1", "B=2"}},
        ProblemCase{"LineStartingWithEquals",
                    "A = 1\n= 5\nB = 2\nEND\n",
                    {"2: cannot read the line starting \"= 5\""},
                    {"A=1", "B=2"}},
        ProblemCase{"KeywordWithDash",
                    "A-B = 1\nC = 2\nEND\n",
                    {"1: cannot read the keyword \"A-B\""},
                    {"C=2"}},
        ProblemCase{"QuoteNotClosed",
                    "A = 1\nB = \"open\nC = 3\nEND\n",
                    {"2: quoted text not closed in the value of B"},
                    {"A=1", "B=\"open", "C=3"}},
        ProblemCase{"CommentNotClosed",
                    "A = 1 /* open\nB = 2\nEND\n",
                    {"1: comment not closed"},
                    {"A=1", "B=2"}},
        ProblemCase{"LiteralNotClosed",
                    "A = 'open\nB = 2\nEND\n",
                    {"1: literal not closed in the value of A"},
                    {"A='open", "B=2"}},
        ProblemCase{"UnitNotClosed",
                    "A = 5 <KM\nB = 2\nEND\n",
                    {"1: unit not closed in the value of A"},
                    {"A=5 <KM", "B=2"}},
        ProblemCase{"SequenceNotClosed",
                    "A = (1, 2,\nB = 3\nEND\n",
                    {"1: sequence not closed in the value of A"},
                    {"A=(1, 2,", "B=3"}},
        ProblemCase{"SetNotClosedBeforeEnd",
                    "A = {X,\n Y\nEND\n",
                    {"1: set not closed in the value of A"},
                    {"A={X, Y"}},
        ProblemCase{"ItemsWithoutComma",
                    "A = (1 2)\nB = 2\nEND\n",
                    {"1: unexpected \"2\" in the value of A"},
                    {"A=(1 2)", "B=2"}},
        ProblemCase{"SequencesTooDeep",
                    "A = ((((((((((1))))))))))\nB = 2\nEND\n",
                    {"1: sequences nested deeper than 8 levels in the value of A"},
                    {"A=((((((((((1))))))))))", "B=2"}},
        ProblemCase{"NoValue", "A =\nB = 2\nEND\n", {"1: A has no value"}, {"A=", "B=2"}},
        ProblemCase{"TextAfterValue",
                    "A = 1 2\nB = 2\nEND\n",
                    {"1: text after the value of A: \"2\""},
                    {"A=1", "B=2"}},
        ProblemCase{"EndObjectClosesAnother",
                    "OBJECT = TABLE\nEND_OBJECT = IMAGE\nB = 1\nEND\n",
                    {"2: END_OBJECT = IMAGE closes OBJECT = TABLE"},
                    {"B=1"}},
        ProblemCase{"EndGroupClosesAnObject",
                    "OBJECT = IMAGE\nEND_GROUP = IMAGE\nB = 1\nEND\n",
                    {"2: END_GROUP = IMAGE closes OBJECT = IMAGE"},
                    {"B=1"}},
        ProblemCase{"EndObjectClosesNothing",
                    "END_OBJECT\nA = 1\nEND_GROUP = G\nEND\n",
                    {"1: END_OBJECT closes nothing", "3: END_GROUP = G closes nothing"},
                    {"A=1"}},
        ProblemCase{"InnerObjectLeftOpen",
                    "OBJECT = IMAGE\nOBJECT = TABLE\nX = 1\nEND_OBJECT = IMAGE\nB = 1\nEND\n",
                    {"4: OBJECT = TABLE (line 2) is not closed before END_OBJECT = IMAGE"},
                    {"IMAGE.TABLE.X=1", "B=1"}},
        ProblemCase{"ObjectOpenAtEnd",
                    "OBJECT = IMAGE\nLINES = 5\nEND\n",
                    {"3: OBJECT = IMAGE (line 1) is not closed at END"},
                    {"IMAGE.LINES=5"}},
        ProblemCase{"ObjectNameNotAName",
                    "OBJECT = 5\nEND_OBJECT\nEND\n",
                    {"1: OBJECT = \"5\" is not a name"},
                    {}},
        ProblemCase{"NoEnd", "A = 1\nB = 2\n", {"2: no END line"}, {"A=1", "B=2"}},
        ProblemCase{
            "NoEndWithGroupOpen",
            "GROUP = G\nA = 1",
            {"2: no END line", "2: GROUP = G (line 1) is not closed at the end of the text"},
            {"G.A=1"}},
        ProblemCase{"ControlBytesAsValue",
                    "A = 1\nB = \x01\x02\nC = 3\nEND\n",
                    {"2: bytes that are not text"},
                    {"A=1", "B=\x01\x02", "C=3"}},
        ProblemCase{"BinaryLine",
                    "A = 1\n\x7F\x80\xFF\nB = 2\nEND\n",
                    {"2: bytes that are not text"},
                    {"A=1", "B=2"}},
        ProblemCase{"NulAfterValue",
                    std::string("A = 1\0\nB = 2\nEND\n", 17),
                    {"1: bytes that are not text"},
                    {"A=1", "B=2"}},
        ProblemCase{"ControlBytesInQuotedText",
                    "A = \"x\x01y\"\nB = 2\nEND\n",
                    {"1: bytes that are not text"},
                    {"A=\"x\x01y\"", "B=2"}}),
    [](const testing::TestParamInfo<ProblemCase>& info) { return info.param.name; });

// ---------------------------------------------------------------- bounds

std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// Each OBJECT has a line of its own, so the first one beyond the limit stands on line
// kMaxLabelNesting + 1. The 4935 after it must add no more problems. The message has the limit
// written out as 64, so a new limit changes this test as well.
TEST(LabelBounds, NestingThousandsDeepIsReadFlatBeyondTheLimit) {
    constexpr std::size_t kDepth = 5000;
    const std::string text = repeat("OBJECT = A\r\n", kDepth) + "X = 1\r\n" +
                             repeat("END_OBJECT = A\r\n", kDepth) + "Y = 2\r\nEND\r\n";
    const PdsLabel label = ParseLabel(text);
    EXPECT_EQ(problemsOf(label), std::vector<std::string>{
                                     std::to_string(pds::kMaxLabelNesting + 1) +
                                     ": OBJECT nested deeper than 64 levels: it and what it holds "
                                     "are read as if flat"});
    // Blocks beyond the limit are counted so that their END_OBJECT lines match, but they are not
    // listed as objects.
    EXPECT_EQ(label.objects.size(), static_cast<std::size_t>(pds::kMaxLabelNesting));
    ASSERT_EQ(label.statements.size(), 2u);
    // The path stops at the limit: 64 names with 63 points between them. X lies 5000 blocks deep,
    // but belongs to the deepest one that was kept.
    EXPECT_EQ(label.statements[0].object, repeat("A.", pds::kMaxLabelNesting - 1) + "A");
    EXPECT_EQ(label.statements[1].object, "");  // every END_OBJECT was matched
    EXPECT_TRUE(label.endFound);
}

TEST(LabelBounds, NestingNeverClosedListsABoundedNumberOfProblems) {
    const PdsLabel label = ParseLabel(repeat("OBJECT = A\n", 100000) + "END\n");
    // The cap, and one entry more to say that the list is cut. That last entry is always the
    // notice, so no real problem is lost without a sign.
    ASSERT_EQ(label.problems.size(), pds::kMaxLabelProblems + 1);
    EXPECT_EQ(label.problems.back().message, "further problems are not listed");
    // A full list of problems does not stop the reading: the END line after 100000 open blocks is
    // still found.
    EXPECT_TRUE(label.endFound);
}

// The limit is on the length of the joined path, not on the depth. Names of 100 bytes give paths
// of 100, 201 and 302 bytes, so the third block is the first to pass 256 and X is given to the
// second.
TEST(LabelBounds, LongObjectPathsAreReadFlat) {
    const std::string name(100, 'N');
    const PdsLabel label = ParseLabel(repeat("OBJECT = " + name + "\n", 3) + "X = 1\n" +
                                      repeat("END_OBJECT\n", 3) + "END\n");
    EXPECT_EQ(
        problemsOf(label),
        std::vector<std::string>{"3: OBJECT whose path is longer than 256 bytes: it and what it "
                                 "holds are read as if flat"});
    EXPECT_EQ(label.objects.size(), 2u);
    ASSERT_EQ(label.statements.size(), 1u);
    // Three END_OBJECT lines close the two blocks that were kept and the one read as flat. No
    // problem in the list means that they were all matched.
    EXPECT_EQ(label.statements[0].object, name + "." + name);
}

TEST(LabelBounds, QuoteNeverClosedAtTheStartOfALargeText) {
    constexpr std::size_t kLines = 200000;
    const std::string text = "A = \"\r\n" + repeat("K = 1\r\n", kLines) + "END\r\n";
    const PdsLabel label = ParseLabel(text);
    EXPECT_EQ(problemsOf(label),
              std::vector<std::string>{"1: quoted text not closed in the value of A"});
    EXPECT_EQ(label.statements.size(), kLines + 1);
    EXPECT_EQ(label.statements.back().line, static_cast<int>(kLines + 1));
    EXPECT_TRUE(label.endFound);
    EXPECT_EQ(label.endOffset, text.size());
}

TEST(LabelBounds, CommentsNeverClosedOnEveryLine) {
    // Each line opens a comment that nothing closes. A reader that searched to the end of the text
    // again for each of them would go through about 100000 * 800000 / 2 = 40 billion bytes.
    constexpr std::size_t kLines = 100000;
    const PdsLabel label = ParseLabel(repeat("/* open\n", kLines) + "A = 1\nEND\n");
    EXPECT_EQ(label.problems.size(), pds::kMaxLabelProblems + 1);
    EXPECT_EQ(statementsOf(label), std::vector<std::string>{"A=1"});
    EXPECT_EQ(label.statements[0].line, static_cast<int>(kLines + 1));
}

// Comments that close on the next line carry one unclosed sequence through
// every line of the text: each line looks like a statement, but all of them
// belong to the first one's value.
TEST(LabelBounds, ValueCarriedThroughEveryLineByComments) {
    constexpr std::size_t kLines = 50000;
    const PdsLabel label = ParseLabel(repeat("K = (1, /* */ 2, /*\n", kLines) + "END\n");
    ASSERT_EQ(label.problems.size(), 3u);
    EXPECT_EQ(label.problems[0].message, "the value of K is longer than 65536 bytes and is cut");
    EXPECT_EQ(label.problems[1].line, static_cast<int>(kLines));
    EXPECT_EQ(label.problems[1].message, "comment not closed");
    // The sequence is reported on the line where the value began, after the problem on the last
    // line: the list is in the order in which problems are noticed, not sorted by line.
    EXPECT_EQ(label.problems[2].line, 1);
    EXPECT_EQ(label.problems[2].message, "sequence not closed in the value of K");
    ASSERT_EQ(label.statements.size(), 1u);
    // A value that is both cut and unclosed is Invalid. A value that is only cut keeps its kind,
    // as HugeLinesAreCut shows.
    EXPECT_EQ(label.statements[0].value.kind, ValueKind::Invalid);
    EXPECT_LE(label.statements[0].value.raw.size(), pds::kMaxValueBytes);
    EXPECT_TRUE(label.endFound);
}

TEST(LabelBounds, HugeLinesAreCut) {
    // 10 MiB, which is 160 times the limit of 65536 bytes for one value.
    constexpr std::size_t kHuge = 10 * 1024 * 1024;
    PdsLabel label =
        ParseLabel("DESCRIPTION = \"" + std::string(kHuge, 'x') + "\"\r\nNEXT = 1\r\nEND\r\n");
    EXPECT_EQ(problemsOf(label),
              std::vector<std::string>{
                  "1: the value of DESCRIPTION is longer than 65536 bytes and is cut"});
    ASSERT_EQ(label.statements.size(), 2u);
    EXPECT_EQ(label.statements[0].value.kind, ValueKind::Text);
    EXPECT_EQ(label.statements[0].value.text, std::string(pds::kMaxValueBytes, 'x'));
    EXPECT_LE(label.statements[0].value.raw.size(), pds::kMaxValueBytes);
    EXPECT_EQ(label.statements[1].line, 2);

    label = ParseLabel(std::string(kHuge, 'A') + "\nB = 1\nEND\n");
    ASSERT_EQ(label.problems.size(), 1u);
    // Messages quote no more than the first 40 characters and mark the cut with three points, so a
    // huge line can't make a huge message.
    EXPECT_EQ(label.problems[0].message, "no \"=\" after " + std::string(40, 'A') + "...");
    EXPECT_EQ(statementsOf(label), std::vector<std::string>{"B=1"});

    label = ParseLabel("A = (" + repeat("1,", kHuge / 2) + "1)\nEND\n");
    EXPECT_EQ(problemsOf(label),
              std::vector<std::string>{"1: the value of A is longer than 65536 bytes and is cut"});
    ASSERT_EQ(label.statements.size(), 1u);
    const LabelValue& v = label.statements[0].value;
    EXPECT_EQ(v.kind, ValueKind::Sequence);
    // Each item takes two bytes, the 1 and its comma, so 65536 bytes hold at most 32768 of them,
    // and one more may come from the end of the cut. The lower bound makes sure that the items
    // before the cut are kept and not thrown away with the rest.
    EXPECT_GT(v.items.size(), pds::kMaxValueBytes / 4);
    EXPECT_LE(v.items.size(), pds::kMaxValueBytes / 2 + 1);
    EXPECT_LE(v.raw.size(), pds::kMaxValueBytes);
}

// Whatever the bytes, the result holds together: problems bounded, lines in
// order and within the text, blocks within the statements, END where it says.
void expectSane(const PdsLabel& label, std::string_view text) {
    // One more than the number of line breaks, since the last line may have none: a text without
    // any line break has one line.
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    EXPECT_LE(label.problems.size(), pds::kMaxLabelProblems + 1);
    EXPECT_LE(label.endOffset, text.size());
    // Without an END line the whole text counts as read, and the missing END is itself a problem,
    // so the list can't be empty.
    if (!label.endFound) {
        EXPECT_EQ(label.endOffset, text.size());
        EXPECT_FALSE(label.problems.empty());
    }
    int last = 1;
    for (const auto& s : label.statements) {
        // Lines may repeat but never go back. The first statement is compared with 1, because
        // lines are counted from there.
        ASSERT_GE(s.line, last);
        ASSERT_LE(s.line, lines);
        ASSERT_LE(s.value.raw.size(), pds::kMaxValueBytes);
        last = s.line;
    }
    for (const auto& o : label.objects) {
        // The two may be equal, which is a block without statements. The end may equal the number
        // of statements but not pass it, so the range can be used on the list without a further
        // check.
        ASSERT_LE(o.firstStatement, o.endStatement);
        ASSERT_LE(o.endStatement, label.statements.size());
    }
}

TEST(LabelBounds, RandomBytes) {
    // The seed is a constant, so a failure can be run again on the same bytes.
    pdsenc::Random rng(11);
    std::string bytes(4 * 1024 * 1024, '\0');
    for (char& b : bytes) {
        // Keeps the top byte of each draw, so all 256 byte values can come up, NUL and line breaks
        // included.
        b = static_cast<char>(rng.next() >> 56);
    }
    const PdsLabel label = ParseLabel(bytes);
    expectSane(label, bytes);
    EXPECT_FALSE(label.problems.empty());
}

// Bytes drawn from the language's own punctuation and words, so that every
// path of the reader and its recovery is taken many times over.
TEST(LabelBounds, RandomLabelLikeText) {
    // The pieces are joined with nothing between them, so words run together, quotes and brackets
    // stay open, and both kinds of line end meet in one text. " = " brings its own blanks, which
    // makes statements come up often enough.
    static const char* const kPieces[] = {
        "A",     " = ", "(",      ")",    "{",    "}",    ",",   "\"",     "'",
        "/*",    "*/",  "\n",     "\r\n", "<KM>", "12",   "1.5", "OBJECT", "END_OBJECT",
        "GROUP", "END", "2#101#", " ",    "^P",   "\x01", "\t"};
    // Twenty seeds rather than one longer text, because a line that holds only END stops the
    // reading, however much text follows it.
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        pdsenc::Random rng(seed);
        std::string text;
        while (text.size() < 100000) {
            text += kPieces[rng.below(static_cast<int>(std::size(kPieces)))];
        }
        expectSane(ParseLabel(text), text);
    }
}

// ---------------------------------------------------------------- labels of real kinds

std::int64_t integerAt(const PdsLabel& label, std::string_view keyword,
                       std::string_view object = {}) {
    const pds::LabelStatement* s = label.find(keyword, object);
    EXPECT_NE(s, nullptr) << keyword;
    EXPECT_TRUE(s && s->value.kind == ValueKind::Integer) << keyword;
    return s ? s->value.integer : -1;
}

// Takes only pointers that give a record in the label's own file. One with a file name or a place
// in bytes fails here, so the callers can do sums with record numbers.
std::int64_t recordOf(const PdsLabel& label, std::string_view pointer) {
    const pds::LabelStatement* s = label.find(pointer);
    EXPECT_NE(s, nullptr) << pointer;
    if (s == nullptr) {
        return -1;
    }
    const pds::PointerTarget t = pds::ReadPointer(s->value);
    EXPECT_TRUE(t.valid && t.file.empty() && !t.inBytes) << pointer;
    return t.location;
}

TEST(LabelKinds, OuterPlanetCompressedFrame) {
    const std::vector<std::string> records = pdsenc::OuterPlanetFrameLabel();
    // The records do not include the END record; the true has it added. That is why LABEL_RECORDS
    // below is one more than the number of records.
    const PdsLabel label = ParseLabel(pdsenc::JoinRecords(records, true));
    EXPECT_EQ(problemsOf(label), std::vector<std::string>{});
    EXPECT_TRUE(label.endFound);
    EXPECT_EQ(label.statements[0].keyword, "NJPL1I00PDS1..........");

    // The pointers describe the record layout: the label with its END record,
    // 2 image histogram, 3 encoding histogram and 1 engineering record, 800 lines.
    const std::int64_t labelRecords = integerAt(label, "LABEL_RECORDS");
    EXPECT_EQ(labelRecords, static_cast<std::int64_t>(records.size()) + 1);
    EXPECT_EQ(recordOf(label, "^IMAGE_HISTOGRAM"), labelRecords + 1);
    EXPECT_EQ(recordOf(label, "^ENCODING_HISTOGRAM"), labelRecords + 3);
    EXPECT_EQ(recordOf(label, "^ENGINEERING_TABLE"), labelRecords + 6);
    // Counting on from the label: the image histogram starts at +1 and fills 2 records, the
    // encoding histogram starts at +3 and fills 3, the engineering record is +6, and the image
    // starts at +7. Its 800 lines then end at +806, which is FILE_RECORDS.
    EXPECT_EQ(recordOf(label, "^IMAGE"), labelRecords + 7);
    EXPECT_EQ(integerAt(label, "FILE_RECORDS"), labelRecords + 6 + 800);
    EXPECT_EQ(integerAt(label, "RECORD_BYTES"), 836);

    const pds::LabelStatement* lines = label.findIn("IMAGE", "LINES");
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->value.integer, 800);
    EXPECT_EQ(integerAt(label, "SAMPLE_BIT_MASK", "IMAGE"), 255);
    EXPECT_EQ(label.findIn("IMAGE", "ENCODING_TYPE")->value.text, "HUFFMAN_FIRST_DIFFERENCE");
    EXPECT_EQ(label.findIn("ENCODING_HISTOGRAM", "ITEMS")->value.integer, 511);
    const pds::LabelStatement* exposure = label.find("EXPOSURE_DURATION");
    EXPECT_DOUBLE_EQ(exposure->value.number, 1.44);
    EXPECT_EQ(exposure->value.unit, "SECONDS");
    EXPECT_EQ(label.find("IMAGE_TIME")->value.kind, ValueKind::Time);
    EXPECT_EQ(label.find("EARTH_RECEIVED_TIME")->value.kind, ValueKind::Time);
    // The note runs over two records. Its text has an LF at the break and keeps the blanks that
    // the second record starts with.
    EXPECT_EQ(
        label.find("NOTE")->value.text,
        "Invented frame: the disk left of centre,\n        rings faint across the lower half");
    std::vector<std::string> names;
    for (const auto& o : label.objects) {
        names.push_back(o.name);
    }
    // The pointers above name ^IMAGE and the others in file order, and the blocks stand in that
    // same order in the label.
    EXPECT_EQ(names, (std::vector<std::string>{"IMAGE_HISTOGRAM", "ENCODING_HISTOGRAM",
                                               "ENGINEERING_TABLE", "IMAGE"}));
}

// The decoder gives a compressed file's label records joined by CR LF, without
// its END record: read as it is, that label lacks only its END.
TEST(LabelKinds, LabelAsTheDecoderGivesIt) {
    const std::vector<std::string> records = pdsenc::OuterPlanetFrameLabel();
    const pdsenc::Bytes file = pdsenc::EncodeFile(pdsenc::FlatImage(9), records);
    fixtures::Frame frame;
    PdsDecoder decoder;
    const auto decoded = fixtures::DecodeBytes(file, frame, decoder);
    // These two checks hold the ground for the rest: the decoder must have reached the label's
    // end, and its label must be the records as they went in. If not, the comparison below would
    // say nothing about the reader.
    ASSERT_TRUE(decoded.report.labelEnded);
    ASSERT_EQ(decoded.label, pdsenc::JoinRecords(records, false));

    const PdsLabel asGiven = ParseLabel(decoded.label);
    // Each record is one line, so the last line with text has the number records.size(). The line
    // break behind it does not count as a further line.
    EXPECT_EQ(problemsOf(asGiven),
              std::vector<std::string>{std::to_string(records.size()) + ": no END line"});
    // Adding only the END line clears the one problem and changes no statement, so a label from
    // the decoder can be read either way.
    const PdsLabel withEnd = ParseLabel(decoded.label + "END\r\n");
    EXPECT_TRUE(withEnd.problems.empty());
    EXPECT_EQ(statementsOf(asGiven), statementsOf(withEnd));
}

TEST(LabelKinds, MarsOrbiterCompressedFrame) {
    const std::vector<std::string> records = pdsenc::MarsFrameLabel();
    const PdsLabel label = ParseLabel(pdsenc::JoinRecords(records, true));
    EXPECT_EQ(problemsOf(label), std::vector<std::string>{});
    EXPECT_EQ(label.statements[0].keyword, "CCSD3ZF0000100000001NJPL3IF0PDS200000001");

    EXPECT_EQ(integerAt(label, "LABEL_RECORDS"), 60);
    // The cast keeps the comparison between signed numbers: size() is unsigned, and the numbers of
    // the label are not.
    EXPECT_EQ(static_cast<std::int64_t>(records.size()) + 1, 60);  // the END record is the 60th
    EXPECT_EQ(integerAt(label, "RECORD_BYTES"), 1204);
    EXPECT_EQ(integerAt(label, "FILE_RECORDS"), 2176);
    EXPECT_EQ(recordOf(label, "^IMAGE_HISTOGRAM"), 61);
    EXPECT_EQ(recordOf(label, "^ENCODING_HISTOGRAM"), 62);
    EXPECT_EQ(recordOf(label, "^ENGINEERING_TABLE"), 64);
    EXPECT_EQ(recordOf(label, "^LINE_HEADER_TABLE"), 65);
    // The tables before it fill the gap: the image histogram is record 61, the encoding histogram
    // 62 and 63, the engineering table 64, and the 1056 line headers run from 65 to 1120.
    EXPECT_EQ(recordOf(label, "^IMAGE"), 1121);
    EXPECT_EQ(label.find("^IMAGE")->line, 12);

    // Line header table and image each fill one record per line, to the last record.
    const std::int64_t imageLines = label.findIn("IMAGE", "LINES")->value.integer;
    EXPECT_EQ(imageLines, 1056);
    EXPECT_EQ(label.findIn("LINE_HEADER_TABLE", "ROWS")->value.integer, imageLines);
    EXPECT_EQ(recordOf(label, "^IMAGE"), recordOf(label, "^LINE_HEADER_TABLE") + imageLines);
    // First and last record both count, hence the -1: 1121 + 1056 - 1 = 2176.
    EXPECT_EQ(integerAt(label, "FILE_RECORDS"), recordOf(label, "^IMAGE") + imageLines - 1);
    EXPECT_EQ(label.findIn("IMAGE", "LINE_SAMPLES")->value.integer, 1204);
    EXPECT_EQ(label.findIn("IMAGE", "SAMPLE_BITS")->value.integer, 8);
    EXPECT_EQ(label.findIn("IMAGE", "SAMPLE_BIT_MASK")->value.integer, 0xFE);
    // The integer 0xFE comes from the based form, and raw still shows that form, so a viewer can
    // print the mask as the label has it.
    EXPECT_EQ(label.findIn("IMAGE", "SAMPLE_BIT_MASK")->value.raw, "2#11111110#");
    EXPECT_EQ(label.findIn("ENGINEERING_TABLE", "ROW_BYTES")->value.integer, 152);

    const LabelValue& corners = label.find("IMAGE_CORNER_LATITUDES")->value;
    ASSERT_EQ(corners.items.size(), 4u);
    // Each corner carries its own unit, and the sign belongs to the number: the fourth is -13.05
    // with the unit DEG.
    EXPECT_EQ(corners.items[3].unit, "DEG");
    EXPECT_DOUBLE_EQ(corners.items[3].number, -13.05);
    EXPECT_EQ(corners.raw, "(-12.51 <DEG>, -12.48 <DEG>, -13.02 <DEG>, -13.05 <DEG>)");
    const LabelValue& sources = label.find("SOURCE_PRODUCT_ID")->value;
    EXPECT_EQ(sources.kind, ValueKind::Set);
    ASSERT_EQ(sources.items.size(), 2u);
    EXPECT_EQ(sources.items[1].text, "FHA-01235");
    EXPECT_DOUBLE_EQ(label.find("FOCAL_PLANE_TEMPERATURE")->value.number, -15);
    EXPECT_EQ(label.objects.size(), 5u);
}

// A browse image: the label text, blanks up to the end of its records, then
// binary data, all in one buffer. The reader stops at END, and ^IMAGE leads to
// the image's first byte.
TEST(LabelKinds, BrowseImageWithAttachedLabel) {
    const std::string labelArea = pdsenc::BrowseImageLabel();
    // The label area must be a whole number of records. The offsets worked out below from record
    // numbers are right only if this holds.
    ASSERT_EQ(labelArea.size(),
              std::size_t{pdsenc::kBrowseRecordBytes} * pdsenc::kBrowseLabelRecords);
    std::string file = labelArea;
    pdsenc::Random rng(5);
    // Together with the label records, these 4 and 264 records make up the whole file, which the
    // FILE_RECORDS check below confirms.
    const std::size_t histogramBytes = 4 * pdsenc::kBrowseRecordBytes;
    const std::size_t imageBytes = 264 * pdsenc::kBrowseRecordBytes;
    for (std::size_t i = 0; i < histogramBytes + imageBytes; ++i) {
        file += static_cast<char>(rng.next() >> 56);
    }

    const PdsLabel label = ParseLabel(file);
    EXPECT_EQ(problemsOf(label), std::vector<std::string>{});
    // The blank after END in the search keeps it from matching END_OBJECT. The blanks that fill up
    // the END line count as part of it, but the ones in the lines after it do not.
    EXPECT_EQ(label.endOffset, labelArea.find("END ") + 80);  // END's line: 78 characters and CR LF
    // Reading the label area alone must give the same statements, so the random bytes behind it
    // had no effect.
    EXPECT_EQ(statementsOf(label), statementsOf(ParseLabel(labelArea)));

    const std::int64_t recordBytes = integerAt(label, "RECORD_BYTES");
    EXPECT_EQ(integerAt(label, "LABEL_RECORDS") * recordBytes,
              static_cast<std::int64_t>(labelArea.size()));
    EXPECT_EQ(integerAt(label, "FILE_RECORDS") * recordBytes,
              static_cast<std::int64_t>(file.size()));
    // Records are counted from 1, so the first byte of record n is at (n - 1) * recordBytes.
    // Without the -1 the offset would be one record too far.
    const std::int64_t imageOffset = (recordOf(label, "^IMAGE") - 1) * recordBytes;
    EXPECT_EQ(imageOffset, static_cast<std::int64_t>(file.size() - imageBytes));
    // Lines times samples gives the size in bytes directly, so each sample of this image takes one
    // byte.
    EXPECT_EQ(label.findIn("IMAGE", "LINES")->value.integer *
                  label.findIn("IMAGE", "LINE_SAMPLES")->value.integer,
              static_cast<std::int64_t>(imageBytes));
    // The histogram starts right where the label area ends, with no record between them.
    EXPECT_EQ((recordOf(label, "^IMAGE_HISTOGRAM") - 1) * recordBytes,
              static_cast<std::int64_t>(labelArea.size()));
}

TEST(LabelKinds, DetachedLabelNamingItsDataFile) {
    const std::string lf = pdsenc::DetachedImageLabel();
    const PdsLabel label = ParseLabel(lf);
    EXPECT_EQ(problemsOf(label), std::vector<std::string>{});
    // The label is a text of its own with nothing after END, so the end offset is the size of the
    // whole text.
    EXPECT_EQ(label.endOffset, lf.size());

    const pds::PointerTarget image = pds::ReadPointer(label.find("^IMAGE")->value);
    EXPECT_TRUE(image.valid);
    EXPECT_EQ(image.file, "C4416829_CALIB.IMG");
    // The pointer is only a file name, so the place is the default: record 1 of that file.
    EXPECT_EQ(image.location, 1);
    EXPECT_FALSE(image.inBytes);
    EXPECT_EQ(label.findIn("IMAGE", "SAMPLE_BITS")->value.integer, 16);
    EXPECT_EQ(label.findIn("IMAGE", "SAMPLE_TYPE")->value.text, "LSB_INTEGER");
    EXPECT_DOUBLE_EQ(label.findIn("IMAGE", "SCALING_FACTOR")->value.number, 1.0e-5);
    EXPECT_EQ(label.findIn("IMAGE_STATISTICS", "MINIMUM")->value.integer, -12);
    // findIn was given the bare name of the block, but the statement carries the full path, which
    // shows that the block lies inside IMAGE.
    EXPECT_EQ(label.findIn("IMAGE_STATISTICS", "MINIMUM")->object, "IMAGE.IMAGE_STATISTICS");
    EXPECT_TRUE(label.findObject("IMAGE_STATISTICS")->group);
    EXPECT_EQ(label.find("DESCRIPTION")->value.raw,
              "\"Calibrated frame: radiometric correction applied, reseau marks left in place.  "
              "Values are scaled radiances.\"");

    // The same label with CR LF line ends reads the same, line for line.
    const std::string crlfText = crlf(lf);
    const PdsLabel again = ParseLabel(crlfText);
    // The end offsets differ between the two forms, by one byte for each line, so each is compared
    // with the size of its own text. Line numbers and values are the same.
    EXPECT_EQ(again.endOffset, crlfText.size());
    // An ASSERT, since the loop uses one index for both lists.
    ASSERT_EQ(again.statements.size(), label.statements.size());
    for (std::size_t i = 0; i < label.statements.size(); ++i) {
        EXPECT_EQ(again.statements[i].line, label.statements[i].line);
        EXPECT_EQ(again.statements[i].value.raw, label.statements[i].value.raw);
        EXPECT_EQ(again.statements[i].value.text, label.statements[i].value.text);
    }
}

}  // namespace
