// The query language: how queries are read (precedence, quoting, objects,
// file facts), and the message and column of every malformed query.
#include <gtest/gtest.h>

#include "catalogtesting.h"
#include "query.h"

namespace {

using namespace catalog;

// The tree in one line: (AND a b), (OR a b); a condition as
// [OBJECT.]KEYWORD<sign>value, a free word as 'word'; facts marked with #.
std::string Shown(const QueryNode& node) {
    // Conditions are the leaves and end the recursion; groups fall through to the part below,
    // which calls this function again for each child.
    if (node.kind == QueryNode::Kind::Condition) {
        const Condition& c = node.condition;
        // A free word has no keyword or sign to show, so it returns before the table of signs is
        // used. The quotes keep the word 'or' apart from the operator (OR in the expected trees.
        if (c.comparison == Comparison::Word) {
            return "'" + c.value.toStdString() + "'";
        }
        // Indexed by the numeric value of Comparison, so the signs must stand in the order of its
        // enumerators. If those are reordered or one is put in between, this table has to follow,
        // or the trees show the wrong sign.
        static const char* const kSigns[] = {"=", "~", ">=", "<=", ""};
        // The mark goes before any object name. It is the only thing that tells a file fact from a
        // label keyword of the same name: LINES>=800 alone is shown as #LINES>=800, while
        // IMAGE.LINES=1056 stays unmarked.
        std::string out = c.fact != FileFact::None ? "#" : "";
        if (!c.object.isEmpty()) {
            out += c.object.toStdString() + ".";
        }
        return out + c.keyword.toStdString() + kSigns[int(c.comparison)] + c.value.toStdString();
    }
    // Any group that is not And is shown as OR, so a new kind of node would need its own case
    // here.
    std::string out = node.kind == QueryNode::Kind::And ? "(AND" : "(OR";
    // Children are shown in their stored order, so the expected trees fix the order as well as the
    // grouping. For A=1 B=2 OR C=3 the root is the OR, its first child gives (AND A=1 B=2) and its
    // second C=3.
    for (const QueryNode& child : node.children) {
        out += " " + Shown(child);
    }
    return out + ")";
}

// A query and the one-line form, as Shown() writes it, of the tree it must be read into.
struct ReadCase {
    const char* query;
    const char* tree;
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << '"' << c.query << '"';
}

class QueriesRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(QueriesRead, IntoTheTreeTheyMean) {
    // The case is decoded as UTF-8 because some queries hold characters outside ASCII, such as the
    // one-character comparison signs.
    const ParsedQuery parsed = ParseQuery(QString::fromUtf8(GetParam().query));
    // These two are assertions, not expectations: the root is dereferenced below, and it is empty
    // both for a refused query and for a blank one.
    ASSERT_TRUE(parsed.ok()) << parsed.error.toStdString();
    ASSERT_TRUE(parsed.root.has_value());
    EXPECT_EQ(Shown(*parsed.root), GetParam().tree) << GetParam().query;
}

// Each row pairs a query with its tree, and what is missing from the tree matters too. Parentheses
// leave no node of their own, so ((A=1)) is just A=1. Quotes are dropped and a doubled quote
// inside them stands for one, so "say ""cheese""" is read as say "cheese". START_TIME becomes a
// file fact only with =, >= or <=, a time as its value, no object and no "!"; with ~ or with
// PENDING it stays a label keyword.
INSTANTIATE_TEST_SUITE_P(
    Forms, QueriesRead,
    ::testing::Values(
        ReadCase{"TARGET_NAME=JUPITER", "TARGET_NAME=JUPITER"},
        // Keywords are upper-cased; values kept as written (compared in any case later).
        ReadCase{"target_name=Jupiter", "TARGET_NAME=Jupiter"},
        ReadCase{"TARGET_NAME=JUPITER FILTER_NAME=VIOLET",
                 "(AND TARGET_NAME=JUPITER FILTER_NAME=VIOLET)"},
        ReadCase{"A=1 AND B=2", "(AND A=1 B=2)"},
        // "and" binds tighter than OR, on either side.
        ReadCase{"A=1 B=2 OR C=3", "(OR (AND A=1 B=2) C=3)"},
        ReadCase{"A=1 OR B=2 C=3", "(OR A=1 (AND B=2 C=3))"},
        ReadCase{"A=1 (B=2 OR C=3)", "(AND A=1 (OR B=2 C=3))"}, ReadCase{"((A=1))", "A=1"},
        ReadCase{"TARGET_NAME=\"BANDED GIANT\"", "TARGET_NAME=BANDED GIANT"},
        ReadCase{"NOTE=\"say \"\"cheese\"\"\"", "NOTE=say \"cheese\""},
        ReadCase{"NOTE~rings", "NOTE~rings"},
        ReadCase{"START_TIME>=1979-064T12:00:00", "#START_TIME>=1979-064T12:00:00"},
        ReadCase{"EXPOSURE_DURATION<=-2.5E1", "EXPOSURE_DURATION<=-2.5E1"},
        ReadCase{"IMAGE.LINES=1056", "IMAGE.LINES=1056"},
        ReadCase{"INSTRUMENT_STATE.CALIBRATION.LINES=3", "INSTRUMENT_STATE.CALIBRATION.LINES=3"},
        ReadCase{"^IMAGE=47", "^IMAGE=47"},
        // File facts, and the same keyword inside an object as a label's.
        ReadCase{"KIND=refused LINES>=800", "(AND #KIND=refused #LINES>=800)"},
        ReadCase{"FILE~C123", "#FILE~C123"},
        // A value may hold signs after the first; a bare value ends at ")".
        ReadCase{"NOTE~a=b", "NOTE~a=b"}, ReadCase{"(TARGET_NAME=IO)", "TARGET_NAME=IO"},
        ReadCase{"jupiter", "'jupiter'"},
        // "or" and "and" are operators in any case; quoted, a word.
        ReadCase{"\"banded giant\" \"or\"", "(AND 'banded giant' 'or')"},
        ReadCase{"TARGET_NAME=IO or TARGET_NAME=EUROPA", "(OR TARGET_NAME=IO TARGET_NAME=EUROPA)"},
        ReadCase{"A=1 and B=2 Or C=3", "(OR (AND A=1 B=2) C=3)"},
        // "≥" and "≤" are the comparisons.
        ReadCase{"EXPOSURE_DURATION\u2265"
                 "2 LINES\u2264"
                 "5",
                 "(AND EXPOSURE_DURATION>=2 #LINES<=5)"},
        // START_TIME on a time is when the frame was taken; "!" asks for the keyword.
        ReadCase{"START_TIME>=1979", "#START_TIME>=1979"},
        ReadCase{"start_time=1979-03-05", "#START_TIME=1979-03-05"},
        ReadCase{"START_TIME!>=1979", "START_TIME>=1979"},
        ReadCase{"START_TIME~1979", "START_TIME~1979"},
        ReadCase{"START_TIME=PENDING", "START_TIME=PENDING"},
        ReadCase{"IMAGE.START_TIME<=1979", "IMAGE.START_TIME<=1979"},
        ReadCase{"IO OR EUROPA", "(OR 'IO' 'EUROPA')"}),
    catalogtest::RowName());

// Blank text is a result of its own: no error and no root either. Callers therefore have to test
// for the root even when ok() is true.
TEST(Queries, EmptyMatchesEverything) {
    for (const char* text : {"", "   ", "\t"}) {
        const ParsedQuery parsed = ParseQuery(QString::fromUtf8(text));
        EXPECT_TRUE(parsed.ok()) << parsed.error.toStdString();
        EXPECT_FALSE(parsed.root.has_value()) << "'" << text << "'";
    }
}

struct BadCase {
    const char* query;
    const char* message;
};

void PrintTo(const BadCase& c, std::ostream* out) {
    *out << '"' << c.query << '"';
}

class QueriesRefused : public ::testing::TestWithParam<BadCase> {};

// The whole message is compared, so its wording and its column are both fixed by the cases;
// changing either in the parser means changing the rows below. A refused query must not leave a
// partial tree behind.
TEST_P(QueriesRefused, WithWhatIsWrongAndWhere) {
    const ParsedQuery parsed = ParseQuery(QString::fromUtf8(GetParam().query));
    EXPECT_FALSE(parsed.root.has_value());
    EXPECT_EQ(parsed.error.toStdString(), GetParam().message) << GetParam().query;
}

// Columns start at 1 and point at the part to mend. In TARGET_NAME=IO START_TIME<= the first
// condition fills columns 1 to 14 and START_TIME 16 to 25, so the sign without a value is at 26. A
// condition missing at the end is reported one past the text: A=1 OR is 6 characters long and
// gives column 7. A bad keyword or a value that is not a number is reported where the keyword
// starts, an unsuitable comparison at its sign, and an unclosed quote or parenthesis where it
// opens.
INSTANTIATE_TEST_SUITE_P(
    Malformed, QueriesRefused,
    ::testing::Values(
        BadCase{"TARGET_NAME=IO START_TIME<=", "column 26: \"<=\" needs a value"},
        BadCase{"FILTER_NAME=", "column 12: \"=\" needs a value"},
        BadCase{"=JUPITER", "column 1: \"=\" needs a keyword before it"},
        BadCase{"A=1 ~x", "column 5: \"~\" needs a keyword before it"},
        BadCase{"LINES>800", "column 6: \">\" is not a comparison: write \">=\" or \"=\""},
        BadCase{"LINES<800", "column 6: \"<\" is not a comparison: write \"<=\" or \"=\""},
        BadCase{"TARGET_NAME=\"BANDED GIANT", "column 13: the quote opened here is not closed"},
        BadCase{"(A=1 OR B=2", "column 1: \"(\" is not closed"},
        BadCase{"A=1 OR B=2)", "column 11: \")\" has no \"(\" before it"},
        BadCase{"A=1 ()", "column 6: the parentheses hold no condition"},
        BadCase{"OR A=1", "column 1: \"OR\" needs a condition before it"},
        BadCase{"A=1 OR", "column 7: \"OR\" needs a condition after it"},
        BadCase{"A=1 OR OR B=2", "column 8: \"OR\" needs a condition after it"},
        BadCase{"AND A=1", "column 1: \"AND\" needs a condition before it"},
        BadCase{"A=1 AND", "column 8: \"AND\" needs a condition after it"},
        BadCase{"IMAGE.=3", "column 1: \"IMAGE.\" is not a keyword: a part between dots is empty"},
        BadCase{"TARGET-NAME=IO",
                "column 1: \"TARGET-NAME\" is not a keyword: \"-\" cannot stand in one"},
        BadCase{"START_TIME>=yesterday",
                "column 11: \">=\" compares numbers and times, and \"yesterday\" is neither"},
        BadCase{"EXPOSURE_DURATION<=\"'; DROP TABLE files;--\"",
                "column 18: \"<=\" compares numbers and times, and \"'; DROP TABLE files;--\" is "
                "neither"},
        BadCase{"x' OR '1'='1", "column 7: \"'1'\" is not a keyword: \"'\" cannot stand in one"},
        BadCase{"LINES=many", "column 1: LINES is a number, and \"many\" is not"},
        BadCase{"SIZE~12", "column 5: SIZE is a number: use =, >= or <= with it"},
        BadCase{"KIND>=3", "column 5: KIND is text: use = or ~ with it"},
        BadCase{"SIZE=nan", "column 1: SIZE is a number, and \"nan\" is not"},
        BadCase{"SIZE=inf", "column 1: SIZE is a number, and \"inf\" is not"},
        BadCase{"SIZE=1,000", "column 1: SIZE is a number, and \"1,000\" is not"},
        BadCase{"EXPOSURE_DURATION>=nan",
                "column 18: \">=\" compares numbers and times, and \"nan\" is neither"},
        BadCase{"LINES<=-Infinity",
                "column 6: \"<=\" compares numbers and times, and \"-Infinity\" is neither"},
        // Columns count characters: the emoji is one, not two UTF-16 units.
        BadCase{"NOTE=\"\U0001F600\" LINES>800",
                "column 15: \">\" is not a comparison: write \">=\" or \"=\""},
        BadCase{"\U0001F600\U0001F600 A=1 OR", "column 10: \"OR\" needs a condition after it"},
        BadCase{"A=1 or", "column 7: \"OR\" needs a condition after it"},
        BadCase{"START_TIME!=1979",
                "column 1: \"START_TIME!\" is not a keyword: \"!\" cannot stand in one"},
        BadCase{"((((((((((((((((A=1))))))))))))))))) B=2",
                "column 36: \")\" has no \"(\" before it"}),
    catalogtest::RowName());

// Groups nested up to the bound are read; one more is refused where it opens,
// however deep the text goes (the reader never recurses past the bound).
TEST(Queries, NestedGroupsAreBounded) {
    // Builds one condition inside `depth` pairs of parentheses: a depth of 2 gives ((A=1)).
    const auto nested = [](int depth) {
        return QString(depth, QLatin1Char('(')) + QStringLiteral("A=1") +
               QString(depth, QLatin1Char(')'));
    };
    // The smallest depth and the bound itself, so that a limit set one too low is noticed.
    for (const int depth : {1, catalog::kMaxGroupDepth}) {
        const ParsedQuery parsed = ParseQuery(nested(depth));
        EXPECT_TRUE(parsed.ok()) << depth << ": " << parsed.error.toStdString();
    }
    // The parentheses open the text and take one column each, so the first one too many stands at
    // column kMaxGroupDepth + 1. The two arg() calls fill %1 and then %2, so their order matters.
    const QString refused = QStringLiteral("column %1: groups are nested more than %2 deep here")
                                .arg(catalog::kMaxGroupDepth + 1)
                                .arg(catalog::kMaxGroupDepth);
    // One past the bound and far past it must give the same message, since the refusal comes at
    // the same parenthesis however many follow.
    for (const int depth : {catalog::kMaxGroupDepth + 1, 13382, 40000}) {
        const ParsedQuery parsed = ParseQuery(nested(depth));
        EXPECT_EQ(parsed.error, refused) << depth;
    }
}

// The sort text and the parts it must be split into; `object` is empty when the text names none.
struct SortCase {
    const char* text;
    const char* keyword;
    const char* object;
    FileFact fact;
    bool descending;
};

void PrintTo(const SortCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class SortKeys : public ::testing::TestWithParam<SortCase> {};

// ParseSortKey reports failure only through `error`, so that is checked before the parts of the
// key mean anything.
TEST_P(SortKeys, AreRead) {
    QString error;
    const SortKey key = ParseSortKey(QString::fromUtf8(GetParam().text), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(key.keyword.toStdString(), GetParam().keyword);
    EXPECT_EQ(key.object.toStdString(), GetParam().object);
    EXPECT_EQ(key.fact, GetParam().fact);
    EXPECT_EQ(key.descending, GetParam().descending);
}

// A leading "-" sets descending and is not part of the keyword, so -size gives SIZE. Empty text is
// accepted and gives an empty keyword. Unlike a query on a time, sorting by START_TIME stays on
// the label keyword, with no file fact, while a plain LINES or SIZE is the file's.
INSTANTIATE_TEST_SUITE_P(
    Forms, SortKeys,
    ::testing::Values(SortCase{"", "", "", FileFact::None, false},
                      SortCase{"exposure_duration", "EXPOSURE_DURATION", "", FileFact::None, false},
                      SortCase{"-START_TIME", "START_TIME", "", FileFact::None, true},
                      SortCase{"IMAGE.LINES", "LINES", "IMAGE", FileFact::None, false},
                      SortCase{"LINES", "LINES", "", FileFact::Lines, false},
                      SortCase{"-size", "SIZE", "", FileFact::Size, true}),
    catalogtest::RowName());

TEST(SortKeys, MalformedOnesAreRefusedInWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"-", "\"-\" needs a keyword after it"},
        {"START TIME", "\"START TIME\" is not a keyword: \" \" cannot stand in one"},
        {"A..B", "\"A..B\" is not a keyword: a part between dots is empty"},
    };
    // The returned key is ignored, as only the message counts here. Unlike those of queries, these
    // messages carry no column.
    for (const auto& [text, message] : cases) {
        QString error;
        ParseSortKey(QString::fromUtf8(text), &error);
        EXPECT_EQ(error.toStdString(), message) << text;
    }
}

}  // namespace
