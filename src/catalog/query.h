// The catalog's query language, read into a tree before any SQL is built, so
// that a malformed query gets a plain message with the column where it goes
// wrong, and no text of a query ever becomes SQL.
//
//   TARGET_NAME=JUPITER          a label value equals (any case; a number or a
//                                time as such: EXPOSURE_DURATION=1.44,
//                                START_TIME=1979-03-05 is within that day)
//   TARGET_NAME="BANDED GIANT"   values with blanks are quoted; "" stands for "
//   NOTE~rings                   a label value contains the text (any case)
//   START_TIME>=1979-064T12:00   numbers and times compared as such, in both
//   EXPOSURE_DURATION<=2         label forms of time, with dates alone and a
//                                year alone (a time); "≥" and "≤" may be written
//   START_TIME>=1979             START_TIME on a time: when the frame was taken,
//                                as the default order has it (START_TIME, else
//                                IMAGE_TIME, a ..._START_TIME, STOP_TIME);
//   START_TIME!>=1979            with "!" the START_TIME keyword itself
//   IMAGE.LINES=1056             the keyword inside an object (or group)
//   JUPITER                      a free word: a value, or the path, holds it from
//                                the start of one of its words (words of
//                                digits alone anywhere)
//   A B                          both (a blank means "and"; AND may be written)
//   A OR B                       either; "and" binds tighter than OR (and, or
//                                in any case; quote "or" to find the word)
//   (A OR B) C                   parentheses group
//
// Facts of the file rather than its label: KIND (compressed, uncompressed,
// refused, unreadable), FILE (the path), NAME (the file name), FOLDER, SIZE
// (bytes), LINES, LINE_SAMPLES and SAMPLE_TYPE (the frame as read), REASON
// (why it is refused, unreadable or damaged). Write IMAGE.LINES for the
// label's own statement. An empty query matches every file.
#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "labeltime.h"

namespace catalog {

enum class Comparison {
    Equals,    // =
    Contains,  // ~
    AtLeast,   // >=
    AtMost,    // <=
    Word,      // a free word
};

// The facts of a file that queries name like keywords.
enum class FileFact {
    None,
    Kind,
    File,
    Name,
    Folder,
    Size,
    Lines,
    LineSamples,
    SampleType,
    Reason,
    // When the frame was taken, as the default order has it: what a
    // START_TIME condition on a time compares (START_TIME!>= the keyword
    // itself). Named by no keyword of its own.
    FrameTime
};

// Which fact a keyword (upper case, without an object) names; None for a label keyword.
FileFact FactNamed(const QString& keyword);
// Whether a fact is compared as a number.
bool FactIsNumber(FileFact fact);

struct Condition {
    Comparison comparison = Comparison::Word;
    QString keyword;  // upper case; empty for a free word
    QString object;   // the object path written before the keyword, upper case; "" = any
    FileFact fact = FileFact::None;
    QString value;   // as written, quotes removed
    int column = 0;  // 1-based, where the condition starts
};

struct QueryNode {
    enum class Kind { Condition, And, Or };
    Kind kind = Kind::Condition;
    Condition condition;              // Kind::Condition
    std::vector<QueryNode> children;  // And, Or: two or more
};

// A query's value read as a number: digits with an optional sign, point and
// exponent, as labels write them; no group separators ("1,000"), and
// nothing that is not finite ("nan", "inf"), which no stored value equals.
std::optional<double> QueryNumber(const QString& value);
// A query's value as a time: a time as labels write it, or a year alone
// (1979: the whole year). Empty when it is neither.
std::optional<TimeSpan> QueryTime(const QString& value);

// Groups nested deeper than this are refused: each level costs the reader a
// call and the statement made from it a level of SQLite's parser stack.
constexpr int kMaxGroupDepth = 16;

struct ParsedQuery {
    std::optional<QueryNode> root;  // empty: every file
    QString error;                  // "column 14: \"<=\" needs a value"; empty when read
    bool ok() const { return error.isEmpty(); }
};

ParsedQuery ParseQuery(const QString& text);

// A sort keyword as written (optionally with its object, optionally with a
// leading "-" for descending order), read as a condition-less keyword.
struct SortKey {
    QString keyword;  // upper case; empty: the default order
    QString object;
    FileFact fact = FileFact::None;
    bool descending = false;
};
// Empty text gives the default order. On a malformed keyword, `error` says why.
SortKey ParseSortKey(const QString& text, QString* error);

}  // namespace catalog
