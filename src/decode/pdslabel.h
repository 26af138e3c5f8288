// Reader of PDS3 labels: the object description language in which a data
// volume's files describe themselves. No Qt here.
//
// The language, as far as labels use it:
//
//   KEYWORD = value                 one statement a line; a value may run over
//                                   several lines (quoted text, sequences)
//   /* comment */                   anywhere a blank may stand
//   OBJECT = NAME ... END_OBJECT [= NAME]
//   GROUP = NAME ... END_GROUP [= NAME]      nest, to any depth
//   END                             ends the label; nothing after it is read
//
// Values: integers (-12, +3, based as 2#11111110# or 16#FF#), reals (1.5,
// -2.E3, 1.0E-05), quoted text ("..." kept with its case, may span lines),
// bare symbols (JUPITER, N/A, VOYAGER_2), 'literals', dates and times
// (1979-03-05T12:00:00.000Z, 1979-064T12:00:00), units in angle brackets after
// a number (1.440 <SECONDS>), sequences (a, b), sets {a, b}, nested sequences.
// Pointers are keywords that start with "^": ^IMAGE = 60 (record, 1-based),
// ^IMAGE = 2049 <BYTES> (byte, 1-based), ^IMAGE = ("F123.IMG", 12),
// ^IMAGE = ("F123.IMG", 2049 <BYTES>), ^IMAGE = "F123.IMG".
// Keywords and symbols are case-insensitive; only quoted text keeps its case.
// Some volumes start with an SFDU line such as
// NJPL1I00PDS1.......... = SFDU_LABEL instead of PDS_VERSION_ID.
//
// The reader never fails: it keeps every statement it could read and lists
// what it could not, with line numbers. Its work and memory grow linearly with
// the text, whatever the text holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pds {

enum class ValueKind {
    Integer,   // number and integer both hold it
    Real,      // number holds it
    Text,      // "quoted": text holds the content, quotes removed, case and line breaks kept
               // (each line break as one LF, whether the file ends its lines in CR LF or LF)
    Symbol,    // bare word: text holds it in upper case
    Literal,   // 'quoted': text holds the content, case kept
    Time,      // a date or date-time: text holds it as written
    Sequence,  // ( ... ): items
    Set,       // { ... }: items
    Invalid,   // could not be read; raw holds what was there
};

struct LabelValue {
    ValueKind kind = ValueKind::Invalid;
    std::string raw;           // the value exactly as written, comments removed, on one line
    std::string text;          // see ValueKind
    double number = 0;         // Integer and Real
    std::int64_t integer = 0;  // Integer
    std::string unit;          // the unit in angle brackets after a number, upper case; "" if none
    std::vector<LabelValue> items;  // Sequence and Set, in order

    bool isNumber() const { return kind == ValueKind::Integer || kind == ValueKind::Real; }
};

struct LabelStatement {
    std::string keyword;  // upper case; pointers keep their "^"
    std::string object;   // the enclosing OBJECT and GROUP names, outermost first, joined
                          // by "."; upper case; "" at the top level
    LabelValue value;
    int line = 0;       // 1-based line of the keyword in the text
    int valueLine = 0;  // 1-based line its value starts on: a later one when the value
                        // does not start on the keyword's line
};

// An OBJECT or GROUP block.
struct LabelObject {
    std::string name;    // upper case, the value of OBJECT = or GROUP =
    std::string path;    // as LabelStatement::object for statements inside it
    bool group = false;  // GROUP rather than OBJECT
    int line = 0;        // line of its OBJECT = or GROUP =
    // The statements inside the block, nested ones included, are
    // statements[firstStatement, endStatement).
    std::size_t firstStatement = 0;
    std::size_t endStatement = 0;
};

struct LabelProblem {
    int line = 0;
    std::string message;  // plain words, e.g. "END_OBJECT = IMAGE closes OBJECT = TABLE"
};

// Where a pointer says an object lies.
struct PointerTarget {
    bool valid = false;
    std::string file;  // the named file as written (may hold "[DIR.SUB]"); "" for this file
    std::int64_t location = 1;  // 1-based: a record number, or a byte number when inBytes
    bool inBytes = false;
};

struct PdsLabel {
    std::vector<LabelStatement>
        statements;                    // in label order; OBJECT, GROUP, their ends and END excluded
    std::vector<LabelObject> objects;  // in label order
    std::vector<LabelProblem> problems;  // in label order
    bool endFound = false;
    std::size_t endOffset = 0;  // byte just past the END line (its line break included); the
                                // text's size when there is no END

    // The first statement with this keyword (upper case) directly inside the
    // object path `object` ("" = top level); null when there is none.
    const LabelStatement* find(std::string_view keyword, std::string_view object = {}) const;
    // The first statement with this keyword in the first object whose name is
    // `objectName` (at any depth), e.g. find LINES in IMAGE; null when none.
    const LabelStatement* findIn(std::string_view objectName, std::string_view keyword) const;
    // The first object or group named `objectName` (upper case), at any depth;
    // null when there is none.
    const LabelObject* findObject(std::string_view objectName) const;
};

// Limits that keep any text cheap to read. Deeper nesting is reported and
// read as if flat; longer values are cut and reported.
constexpr int kMaxLabelNesting = 64;
constexpr std::size_t kMaxValueBytes = 64 * 1024;
// Every statement carries its object path, so a path longer than this would
// make a short statement cost far more memory than its text: the object that
// would pass it is read as flat, as a too deep one is.
constexpr std::size_t kMaxObjectPathBytes = 256;
// Labels write at most two-dimensional sequences; deeper ones are not read
// (the value is kept as Invalid).
constexpr int kMaxSequenceNesting = 8;
// Problems listed; one more entry says that further ones were left out.
constexpr std::size_t kMaxLabelProblems = 100;

PdsLabel ParseLabel(std::string_view text);

// Reads a pointer's value in any of its forms.
PointerTarget ReadPointer(const LabelValue& value);

}  // namespace pds
