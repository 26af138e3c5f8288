// Reader of PDS3 labels: one forward pass over the text with a small lexer, a
// statement reader and a stack of open objects. Every search is bounded by the
// line or by the next END line, and a failed search across lines is
// remembered, so that no input makes the reader go over the same text more
// than twice.
#include "pdslabel.h"

#include "asciitext.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace pds {
namespace {

// Problem messages quote at most this much of the text they are about.
constexpr std::size_t kExcerptBytes = 40;
constexpr int kMinRadix = 2;
constexpr int kMaxRadix = 16;
constexpr int kDecimal = 10;
constexpr std::size_t kNone = std::string_view::npos;

// Character classes, one table lookup per byte on the hot paths.
enum CharClass : std::uint8_t {
    kBlank = 1,    // space, tab, CR, FF, VT: blanks that do not end a line
    kBare = 2,     // may stand in a bare word (number, symbol, date, keyword)
    kKeyword = 4,  // may stand in a keyword after its first character
    kLetter = 8,
    kDigit = 16,
    kNonText = 32,     // control bytes and bytes above ASCII outside quoted text
    kSymbolTail = 64,  // may stand in a symbol after its first letter
};

constexpr std::array<std::uint8_t, 256> MakeClasses() {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        std::uint8_t k = 0;
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        const bool punctuation = c == '=' || c == '(' || c == ')' || c == '{' || c == '}' ||
                                 c == ',' || c == '"' || c == '\'' || c == '<' || c == '>';
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            k |= kBlank;
        } else if ((c < 0x20 && c != '\n') || c >= 0x7F) {
            k |= kNonText;
        } else if (c != '\n' && !punctuation) {
            k |= kBare;
        }
        if (letter) {
            k |= kLetter;
        }
        if (digit) {
            k |= kDigit;
        }
        if (letter || digit || c == '_' || c == ':' || c == '.') {
            k |= kKeyword;
        }
        if (letter || digit || c == '_' || c == '/' || c == '.' || c == ':' || c == '+' ||
            c == '-') {
            k |= kSymbolTail;
        }
        table[static_cast<std::size_t>(c)] = k;
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

inline bool is(unsigned char c, CharClass k) {
    return (kClasses[c] & k) != 0;
}

// Text for a problem message: at most kExcerptBytes of it, bytes that are not
// printable ASCII as '?'.
std::string shown(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size() && i < kExcerptBytes; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        out += (c < 0x20 || c >= 0x7F) ? '?' : static_cast<char>(c);
    }
    if (s.size() > kExcerptBytes) {
        out += "...";
    }
    return out;
}

std::string excerpt(std::string_view s) {
    return "\"" + shown(s) + "\"";
}

// Takes a leading sign off `s`; true when it was a minus.
bool takeSign(std::string_view& s) {
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        const bool negative = s[0] == '-';
        s.remove_prefix(1);
        return negative;
    }
    return false;
}

// Reads unsigned digits in base `radix` as a 64-bit integer, negated when
// `negative`; false when they are not such digits or the number does not fit.
bool readDigits(std::string_view digits, int radix, bool negative, std::int64_t& out) {
    if (digits.empty() || digits[0] == '+' || digits[0] == '-') {
        return false;
    }
    std::uint64_t magnitude = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, magnitude, radix);
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (error != std::errc() || stop != end || magnitude > kMax + (negative ? 1 : 0)) {
        return false;
    }
    if (!negative) {
        out = static_cast<std::int64_t>(magnitude);
    } else if (magnitude == kMax + 1) {
        out = std::numeric_limits<std::int64_t>::min();
    } else {
        out = -static_cast<std::int64_t>(magnitude);
    }
    return true;
}

bool readInteger(std::string_view s, std::int64_t& out) {
    const bool negative = takeSign(s);
    return readDigits(s, kDecimal, negative, out);
}

// radix#digits#, signed before the radix or after the first '#'.
bool readBased(std::string_view s, std::int64_t& out) {
    const std::size_t first = s.find('#');
    if (first == kNone || s.size() < first + 3 || s.back() != '#') {
        return false;
    }
    std::string_view radixText = s.substr(0, first);
    std::string_view digits = s.substr(first + 1, s.size() - first - 2);
    const bool signBefore = takeSign(radixText);
    const bool signedBefore = radixText.size() < first;
    const bool signAfter = takeSign(digits);
    const bool signedAfter = digits.size() < s.size() - first - 2;
    std::int64_t radix = 0;
    if ((signedBefore && signedAfter) || !readDigits(radixText, kDecimal, false, radix) ||
        radix < kMinRadix || radix > kMaxRadix) {
        return false;
    }
    return readDigits(digits, static_cast<int>(radix), signBefore || signAfter, out);
}

// [+-] digits [. digits] [E [+-] digits], with a point or an exponent or both.
bool readReal(std::string_view s, double& out) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        ++i;
    }
    const std::size_t mantissa = i;
    std::size_t digits = 0;
    while (i < s.size() && is(static_cast<unsigned char>(s[i]), kDigit)) {
        ++i;
        ++digits;
    }
    bool point = false;
    if (i < s.size() && s[i] == '.') {
        point = true;
        ++i;
        while (i < s.size() && is(static_cast<unsigned char>(s[i]), kDigit)) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    bool exponent = false;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        const std::size_t exponentDigits = i;
        while (i < s.size() && is(static_cast<unsigned char>(s[i]), kDigit)) {
            ++i;
        }
        if (i == exponentDigits) {
            return false;
        }
        exponent = true;
    }
    if (i != s.size() || (!point && !exponent)) {
        return false;
    }
    // from_chars takes no '+' and, unlike strtod, ignores the locale.
    const char* first = s.data() + (s[0] == '+' ? mantissa : 0);
    const auto [end, error] =
        std::from_chars(first, s.data() + s.size(), out, std::chars_format::general);
    return error == std::errc() && end == s.data() + s.size();
}

// Reads `count` digits at s[i] as a number in [low, high]; advances i.
bool fixedDigits(std::string_view s, std::size_t& i, int count, int low, int high) {
    if (i + static_cast<std::size_t>(count) > s.size()) {
        return false;
    }
    int value = 0;
    for (int k = 0; k < count; ++k, ++i) {
        if (!is(static_cast<unsigned char>(s[i]), kDigit)) {
            return false;
        }
        value = value * kDecimal + (s[i] - '0');
    }
    return value >= low && value <= high;
}

constexpr int kYearDigits = 4;
constexpr int kMonths = 12;
constexpr int kMonthDays = 31;
constexpr int kYearDays = 366;
constexpr int kLastHour = 23;
constexpr int kLastMinute = 59;
constexpr int kLastSecond = 60;  // a leap second

// hh:mm[:ss[.fff]] followed by Z or a zone offset [+-]hh[:mm], or nothing.
bool readClock(std::string_view s, std::size_t i) {
    if (!fixedDigits(s, i, 2, 0, kLastHour) || i >= s.size() || s[i] != ':' ||
        !fixedDigits(s, ++i, 2, 0, kLastMinute)) {
        return false;
    }
    if (i < s.size() && s[i] == ':') {
        if (!fixedDigits(s, ++i, 2, 0, kLastSecond)) {
            return false;
        }
        if (i < s.size() && s[i] == '.') {
            const std::size_t fraction = ++i;
            while (i < s.size() && is(static_cast<unsigned char>(s[i]), kDigit)) {
                ++i;
            }
            if (i == fraction) {
                return false;
            }
        }
    }
    if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
        ++i;
    } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (!fixedDigits(s, ++i, 2, 0, kLastHour)) {
            return false;
        }
        if (i < s.size() && s[i] == ':' && !fixedDigits(s, ++i, 2, 0, kLastMinute)) {
            return false;
        }
    }
    return i == s.size();
}

// yyyy-mm-dd or yyyy-ddd, optionally followed by T and a clock time; or a
// clock time alone.
bool isTime(std::string_view s) {
    std::size_t i = 0;
    if (!fixedDigits(s, i, kYearDigits, 0, 9999) || i >= s.size() || s[i] != '-') {
        return readClock(s, 0);
    }
    ++i;
    const std::size_t rest = s.find_first_of("Tt", i);
    const std::size_t dateDigits = (rest == kNone ? s.size() : rest) - i;
    if (dateDigits == 3) {
        if (!fixedDigits(s, i, 3, 1, kYearDays)) {
            return false;
        }
    } else if (!fixedDigits(s, i, 2, 1, kMonths) || i >= s.size() || s[i] != '-' ||
               !fixedDigits(s, ++i, 2, 1, kMonthDays)) {
        return false;
    }
    if (i == s.size()) {
        return true;
    }
    return (s[i] == 'T' || s[i] == 't') && readClock(s, i + 1);
}

bool isSymbol(std::string_view s) {
    if (s.empty() || !is(static_cast<unsigned char>(s[0]), kLetter)) {
        return false;
    }
    return std::all_of(s.begin() + 1, s.end(),
                       [](char c) { return is(static_cast<unsigned char>(c), kSymbolTail); });
}

// A bare word as a value: a number, a date or time, or a symbol.
bool classifyBare(std::string_view s, LabelValue& v) {
    const auto first = static_cast<unsigned char>(s[0]);
    if (is(first, kLetter)) {
        if (!isSymbol(s)) {
            return false;
        }
        v.kind = ValueKind::Symbol;
        v.text = asciiUpperCopy(s);
        return true;
    }
    if (readInteger(s, v.integer) || readBased(s, v.integer)) {
        v.kind = ValueKind::Integer;
        v.number = static_cast<double>(v.integer);
        return true;
    }
    if (readReal(s, v.number)) {
        v.kind = ValueKind::Real;
        return true;
    }
    if (is(first, kDigit) && isTime(s)) {
        v.kind = ValueKind::Time;
        v.text = std::string(s);
        return true;
    }
    return false;
}

// Quoted text with each line break as one LF.
std::string textContent(std::string_view s) {
    if (s.find('\r') == kNone) {
        return std::string(s);
    }
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            continue;
        }
        out += s[i];
    }
    return out;
}

// A value as written, on one line: a gap between tokens that holds a line
// break or a comment becomes one blank, blanks around a line break inside
// quoted text too, and comments go.
std::string oneLine(std::string_view s) {
    s = s.substr(0, kMaxValueBytes);
    if (s.find('\n') == kNone && s.find("/*") == kNone) {
        return std::string(s);
    }
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    const auto gapAt = [&](std::size_t k) {
        return k < s.size() && (is(static_cast<unsigned char>(s[k]), kBlank) || s[k] == '\n' ||
                                (s[k] == '/' && k + 1 < s.size() && s[k + 1] == '*'));
    };
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            const std::size_t close = s.find(c, i + 1);
            const std::size_t end = close == kNone ? s.size() : close + 1;
            for (std::size_t k = i; k < end;) {
                if (is(static_cast<unsigned char>(s[k]), kBlank) || s[k] == '\n') {
                    const std::size_t run = k;
                    while (k < end &&
                           (is(static_cast<unsigned char>(s[k]), kBlank) || s[k] == '\n')) {
                        ++k;
                    }
                    const std::string_view blanks = s.substr(run, k - run);
                    if (blanks.find('\n') == kNone) {
                        out += blanks;
                    } else {
                        out += ' ';
                    }
                } else {
                    out += s[k++];
                }
            }
            i = end;
        } else if (gapAt(i)) {
            const std::size_t run = i;
            bool folded = false;
            while (gapAt(i)) {
                if (s[i] == '/') {
                    const std::size_t close = s.find("*/", i + 2);
                    i = close == kNone ? s.size() : close + 2;
                    folded = true;
                } else {
                    folded = folded || s[i] == '\n';
                    ++i;
                }
            }
            if (!out.empty() && i < s.size()) {
                if (folded) {
                    out += ' ';
                } else {
                    out += s.substr(run, i - run);
                }
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

class Reader {
public:
    explicit Reader(std::string_view text) : t_(text) {}
    PdsLabel read();

private:
    enum class GapMode {
        Statement,  // between statements: line breaks are blanks
        SameLine,   // stops at a line break
        Value,      // inside a value: stops at a line that starts a statement
    };
    enum class Gap { Token, LineEnd, StatementLine, TextEnd };
    enum class ValueResult { Read, Missing, Failed };

    // What a search across lines learnt: there is nothing to find from `from`
    // up to `stop` (the next END line or the end of the text).
    struct FailedSearch {
        std::size_t from = kNone;
        std::size_t stop = 0;
    };

    struct Block {
        std::string name;
        bool group = false;
        int line = 0;
        std::size_t pathLength = 0;  // the path before the block opened
        std::size_t object = kNone;  // index in objects; kNone when read as flat
    };

    // An open sequence or set while a value is read.
    struct Open {
        LabelValue* value;
        char closer;
        int line;
        std::size_t start;
    };

    unsigned char at(std::size_t i) const { return static_cast<unsigned char>(t_[i]); }
    std::size_t lineEnd(std::size_t p) const;
    std::size_t lineStart(std::size_t p) const;
    std::string_view restOfLine(std::size_t p) const;  // without the blanks at its end
    bool commentAt(std::size_t p) const {
        return t_[p] == '/' && p + 1 < t_.size() && t_[p + 1] == '*';
    }
    std::size_t bareEnd(std::size_t p) const;
    bool endLineAt(std::size_t p, std::size_t* offset) const;
    bool lineStartsStatement(std::size_t p) const;
    std::size_t findAcrossLines(std::size_t from, std::string_view closer,
                                FailedSearch& memo) const;

    void problem(int line, std::string message);
    void reportNonText(int line);
    Gap skipGap(GapMode mode);
    void skipComment();
    void resync(std::size_t p, int line, int statementLine);

    void readStatement();
    ValueResult readValue(const std::string& keyword, int statementLine, LabelValue& root);
    bool readScalar(const std::string& keyword, LabelValue& v);
    bool readUnit(const std::string& keyword, LabelValue& v);
    LabelValue* newItem(Open& open, std::size_t valueStart, const std::string& keyword);
    void failValue(LabelValue& root, std::size_t start, std::size_t end);

    std::string nameOf(const std::string& keyword, const LabelValue& value, int line);
    void openBlock(bool group, std::string name, int line);
    void closeBlock(bool group, const std::string* name, int line);
    void popBlock();
    static std::string describe(const Block& b);

    std::string_view t_;
    std::size_t pos_ = 0;
    int line_ = 1;
    PdsLabel label_;

    FailedSearch commentSearch_;
    FailedSearch quoteSearch_;
    int lastNonTextLine_ = 0;
    std::size_t errorPos_ = 0;  // where a failed value stopped, to resynchronise from
    int errorLine_ = 0;
    bool cutReported_ = false;

    std::vector<Open> open_;
    LabelValue scratch_;  // items of a value past kMaxValueBytes go here and are dropped

    std::string path_;
    std::vector<Block> blocks_;
    int flatDepth_ = 0;  // innermost blocks read as flat
    bool flatReported_ = false;
    std::unordered_map<std::string, int> openByName_;  // kind letter + name -> open blocks
    int openKind_[2] = {0, 0};                         // open objects, open groups
};

std::size_t Reader::lineEnd(std::size_t p) const {
    const void* lf = p < t_.size() ? std::memchr(t_.data() + p, '\n', t_.size() - p) : nullptr;
    return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - t_.data()) : t_.size();
}

std::string_view Reader::restOfLine(std::size_t p) const {
    std::string_view rest = t_.substr(p, lineEnd(p) - p);
    while (!rest.empty() && is(static_cast<unsigned char>(rest.back()), kBlank)) {
        rest.remove_suffix(1);
    }
    return rest;
}

std::size_t Reader::lineStart(std::size_t p) const {
    while (p > 0 && t_[p - 1] != '\n') {
        --p;
    }
    return p;
}

std::size_t Reader::bareEnd(std::size_t p) const {
    while (p < t_.size() && is(at(p), kBare) && !commentAt(p)) {
        ++p;
    }
    return p;
}

// Whether "END" at p is the label's last line: END in any case, then only
// blanks and comments up to the line break, a NUL or the end of the text.
// `offset` gets the byte just past that line. Reads nothing past it.
bool Reader::endLineAt(std::size_t p, std::size_t* offset) const {
    if (p + 3 > t_.size() || asciiUpper(t_[p]) != 'E' || asciiUpper(t_[p + 1]) != 'N' ||
        asciiUpper(t_[p + 2]) != 'D') {
        return false;
    }
    std::size_t q = p + 3;
    while (q < t_.size()) {
        const unsigned char c = at(q);
        if (is(c, kBlank)) {
            ++q;
        } else if (commentAt(q)) {
            const std::size_t end = lineEnd(q);
            const std::size_t close = t_.substr(0, end).find("*/", q + 2);
            q = close == kNone ? end : close + 2;
        } else if (c == '\n') {
            *offset = q + 1;
            return true;
        } else if (c == '\0') {
            *offset = q;
            return true;
        } else {
            return false;
        }
    }
    *offset = t_.size();
    return true;
}

// Whether the line starting at p starts a statement: KEYWORD =, END_OBJECT,
// END_GROUP or END. The reader resumes at such a line after a problem.
bool Reader::lineStartsStatement(std::size_t p) const {
    while (p < t_.size() && is(at(p), kBlank)) {
        ++p;
    }
    std::size_t unused = 0;
    if (p >= t_.size() || endLineAt(p, &unused)) {
        return p < t_.size();
    }
    if (!is(at(p), kLetter) && t_[p] != '^') {
        return false;
    }
    std::size_t q = p + 1;
    while (q < t_.size() && is(at(q), kKeyword)) {
        ++q;
    }
    const std::string_view word = t_.substr(p, q - p);
    if (equalsIgnoringAsciiCase(word, "END_OBJECT") || equalsIgnoringAsciiCase(word, "END_GROUP")) {
        return true;
    }
    while (q < t_.size() && is(at(q), kBlank)) {
        ++q;
    }
    return q < t_.size() && t_[q] == '=';
}

// The position of `closer` at or after `from`, looking line by line and
// stopping at an END line; kNone when it is not there. Quoted text and
// comments may run over lines, but never past the end of the label.
std::size_t Reader::findAcrossLines(std::size_t from, std::string_view closer,
                                    FailedSearch& memo) const {
    if (memo.from != kNone && from >= memo.from && from < memo.stop) {
        return kNone;
    }
    std::size_t p = from;
    for (;;) {
        const std::size_t end = lineEnd(p);
        const std::size_t found = t_.substr(0, end).find(closer, p);
        if (found != kNone) {
            return found;
        }
        std::size_t unused = 0;
        if (end == t_.size()) {
            memo = {from, t_.size()};
            return kNone;
        }
        p = end + 1;
        std::size_t q = p;
        while (q < t_.size() && is(at(q), kBlank)) {
            ++q;
        }
        if (endLineAt(q, &unused)) {
            memo = {from, p};
            return kNone;
        }
    }
}

void Reader::problem(int line, std::string message) {
    auto& problems = label_.problems;
    if (problems.size() < kMaxLabelProblems) {
        problems.push_back({line, std::move(message)});
    } else if (problems.size() == kMaxLabelProblems) {
        problems.push_back({line, "further problems are not listed"});
    }
}

void Reader::reportNonText(int line) {
    if (line != lastNonTextLine_) {
        lastNonTextLine_ = line;
        problem(line, "bytes that are not text");
    }
}

void Reader::skipComment() {
    const std::size_t close = findAcrossLines(pos_ + 2, "*/", commentSearch_);
    if (close == kNone) {
        // Taken to end with its line, so that the lines after it are still read.
        problem(line_, "comment not closed");
        pos_ = lineEnd(pos_);
        return;
    }
    line_ += static_cast<int>(std::count(t_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                         t_.begin() + static_cast<std::ptrdiff_t>(close), '\n'));
    pos_ = close + 2;
}

Reader::Gap Reader::skipGap(GapMode mode) {
    while (pos_ < t_.size()) {
        const unsigned char c = at(pos_);
        if (is(c, kBlank)) {
            ++pos_;
        } else if (c == '\n') {
            if (mode == GapMode::SameLine) {
                return Gap::LineEnd;
            }
            ++pos_;
            ++line_;
            if (mode == GapMode::Value && lineStartsStatement(pos_)) {
                return Gap::StatementLine;
            }
        } else if (commentAt(pos_)) {
            skipComment();
        } else {
            return Gap::Token;
        }
    }
    return Gap::TextEnd;
}

// Goes on at the first line that starts a statement after a problem found at
// p: that line itself when it lies below the statement's first line, otherwise
// the lines after it.
void Reader::resync(std::size_t p, int line, int statementLine) {
    std::size_t start = 0;
    if (line > statementLine) {
        start = lineStart(p);
    } else {
        const std::size_t end = lineEnd(p);
        if (end == t_.size()) {
            pos_ = end;
            line_ = line;
            return;
        }
        start = end + 1;
        ++line;
    }
    for (;;) {
        if (lineStartsStatement(start)) {
            pos_ = start;
            line_ = line;
            return;
        }
        const std::size_t end = lineEnd(start);
        if (end == t_.size()) {
            pos_ = end;
            line_ = line;
            return;
        }
        start = end + 1;
        ++line;
    }
}

void Reader::failValue(LabelValue& root, std::size_t start, std::size_t end) {
    root = LabelValue();
    root.raw = oneLine(t_.substr(start, end - start));
    while (!root.raw.empty() && is(static_cast<unsigned char>(root.raw.back()), kBlank)) {
        root.raw.pop_back();
    }
    errorPos_ = pos_;
    errorLine_ = line_;
}

bool Reader::readUnit(const std::string& keyword, LabelValue& v) {
    const std::size_t end = lineEnd(pos_);
    const std::size_t close = t_.substr(0, end).find('>', pos_ + 1);
    if (close == kNone) {
        problem(line_, "unit not closed in the value of " + shown(keyword));
        return false;
    }
    std::string_view unit = t_.substr(pos_ + 1, close - pos_ - 1);
    while (!unit.empty() && is(static_cast<unsigned char>(unit.front()), kBlank)) {
        unit.remove_prefix(1);
    }
    while (!unit.empty() && is(static_cast<unsigned char>(unit.back()), kBlank)) {
        unit.remove_suffix(1);
    }
    v.unit = asciiUpperCopy(unit.substr(0, kMaxValueBytes));
    pos_ = close + 1;
    return true;
}

bool Reader::readScalar(const std::string& keyword, LabelValue& v) {
    const unsigned char c = at(pos_);
    if (c == '"') {
        const std::size_t close = findAcrossLines(pos_ + 1, "\"", quoteSearch_);
        if (close == kNone) {
            problem(line_, "quoted text not closed in the value of " + shown(keyword));
            return false;
        }
        const std::string_view content = t_.substr(pos_ + 1, close - pos_ - 1);
        int breaks = 0;
        bool nonText = false;
        for (const char ch : content) {
            breaks += ch == '\n';
            nonText = nonText || (is(static_cast<unsigned char>(ch), kNonText) &&
                                  static_cast<unsigned char>(ch) < 0x80);
        }
        if (nonText) {
            reportNonText(line_);
        }
        v.kind = ValueKind::Text;
        v.text = textContent(content.substr(0, kMaxValueBytes));
        line_ += breaks;
        pos_ = close + 1;
        return true;
    }
    if (c == '\'') {
        const std::size_t end = lineEnd(pos_);
        const std::size_t close = t_.substr(0, end).find('\'', pos_ + 1);
        if (close == kNone) {
            problem(line_, "literal not closed in the value of " + shown(keyword));
            return false;
        }
        v.kind = ValueKind::Literal;
        v.text = std::string(t_.substr(pos_ + 1, std::min(close - pos_ - 1, kMaxValueBytes)));
        pos_ = close + 1;
        return true;
    }
    if (is(c, kBare)) {
        const std::size_t end = bareEnd(pos_);
        const std::string_view word = t_.substr(pos_, end - pos_);
        if (!classifyBare(word.substr(0, kMaxValueBytes), v)) {
            v.kind = ValueKind::Invalid;
            problem(line_, "cannot read the value " + excerpt(word) + " of " + shown(keyword));
        }
        pos_ = end;
        return true;
    }
    if (is(c, kNonText)) {
        reportNonText(line_);
    } else {
        problem(line_,
                "unexpected " + excerpt(t_.substr(pos_, 1)) + " in the value of " + shown(keyword));
    }
    return false;
}

LabelValue* Reader::newItem(Open& open, std::size_t valueStart, const std::string& keyword) {
    if (!cutReported_ && pos_ - valueStart > kMaxValueBytes) {
        cutReported_ = true;
        problem(line_, "the value of " + shown(keyword) + " is longer than " +
                           std::to_string(kMaxValueBytes) + " bytes and is cut");
    }
    if (cutReported_ || open.value == &scratch_) {
        scratch_ = LabelValue();
        return &scratch_;
    }
    open.value->items.emplace_back();
    return &open.value->items.back();
}

Reader::ValueResult Reader::readValue(const std::string& keyword, int statementLine,
                                      LabelValue& root) {
    cutReported_ = false;
    if (skipGap(GapMode::Value) != Gap::Token) {
        problem(statementLine, shown(keyword) + " has no value");
        return ValueResult::Missing;
    }
    const std::size_t start = pos_;
    open_.clear();
    LabelValue* slot = &root;
    // A sequence or set that is not closed: pos_ is where the next statement
    // or the end of the text was met, or at a byte that is not text.
    const auto unclosed = [&]() {
        if (pos_ < t_.size() && is(at(pos_), kNonText)) {
            reportNonText(line_);
        }
        const Open& top = open_.back();
        problem(top.line, std::string(top.closer == ')' ? "sequence" : "set") +
                              " not closed in the value of " + shown(keyword));
        failValue(root, start, pos_);
        return ValueResult::Failed;
    };
    const auto token = [&](Gap gap) { return gap == Gap::Token && !is(at(pos_), kNonText); };
    for (;;) {
        // A value starts at pos_: a sequence, a set or a scalar.
        LabelValue* done = nullptr;  // the value just completed
        std::size_t doneStart = pos_;
        const char c = t_[pos_];
        if (c == '(' || c == '{') {
            if (open_.size() >= static_cast<std::size_t>(kMaxSequenceNesting)) {
                problem(line_, "sequences nested deeper than " +
                                   std::to_string(kMaxSequenceNesting) +
                                   " levels in the value of " + shown(keyword));
                failValue(root, start, lineEnd(pos_));
                return ValueResult::Failed;
            }
            slot->kind = c == '(' ? ValueKind::Sequence : ValueKind::Set;
            open_.push_back({slot, c == '(' ? ')' : '}', line_, pos_});
            ++pos_;
            if (!token(skipGap(GapMode::Value))) {
                return unclosed();
            }
            if (t_[pos_] != open_.back().closer) {
                slot = newItem(open_.back(), start, keyword);
                continue;
            }
            ++pos_;
            done = open_.back().value;
            open_.pop_back();
        } else if (readScalar(keyword, *slot)) {
            done = slot;
        } else {
            failValue(root, start, lineEnd(pos_));
            return ValueResult::Failed;
        }

        // After a value: its unit, then a comma, the closer of the innermost
        // open sequence or set, or (at the top) the end of the value.
        for (;;) {
            const GapMode mode = open_.empty() ? GapMode::SameLine : GapMode::Value;
            std::size_t end = pos_;
            Gap gap = skipGap(mode);
            if (gap == Gap::Token && t_[pos_] == '<') {
                if (!readUnit(keyword, *done)) {
                    failValue(root, start, lineEnd(pos_));
                    return ValueResult::Failed;
                }
                end = pos_;
                gap = skipGap(mode);
            }
            if (done != &scratch_) {
                done->raw = oneLine(t_.substr(doneStart, end - doneStart));
            }
            if (open_.empty()) {
                if (!cutReported_ && end - start > kMaxValueBytes) {
                    cutReported_ = true;
                    problem(statementLine, "the value of " + shown(keyword) + " is longer than " +
                                               std::to_string(kMaxValueBytes) +
                                               " bytes and is cut");
                }
                return ValueResult::Read;
            }
            if (!token(gap)) {
                return unclosed();
            }
            Open& top = open_.back();
            if (t_[pos_] == ',') {
                ++pos_;
                if (!token(skipGap(GapMode::Value))) {
                    return unclosed();
                }
                slot = newItem(top, start, keyword);
                break;
            }
            if (t_[pos_] != top.closer) {
                problem(line_, "unexpected " + excerpt(t_.substr(pos_, 1)) + " in the value of " +
                                   keyword);
                failValue(root, start, lineEnd(pos_));
                return ValueResult::Failed;
            }
            ++pos_;
            done = top.value;
            doneStart = top.start;
            open_.pop_back();
        }
    }
}

std::string Reader::nameOf(const std::string& keyword, const LabelValue& value, int line) {
    if (value.kind == ValueKind::Symbol) {
        return value.text;
    }
    if (value.kind == ValueKind::Text || value.kind == ValueKind::Literal) {
        return asciiUpperCopy(value.text);
    }
    if (value.kind != ValueKind::Invalid) {
        problem(line, keyword + " = " + excerpt(value.raw) + " is not a name");
    }
    return asciiUpperCopy(value.raw);
}

std::string Reader::describe(const Block& b) {
    return std::string(b.group ? "GROUP = " : "OBJECT = ") + shown(b.name);
}

void Reader::openBlock(bool group, std::string name, int line) {
    const std::size_t pathLength = path_.size() + (path_.empty() ? 0 : 1) + name.size();
    const bool tooDeep = blocks_.size() >= static_cast<std::size_t>(kMaxLabelNesting);
    const bool flat = flatDepth_ > 0 || tooDeep || pathLength > kMaxObjectPathBytes;
    Block block{name, group, line, path_.size(), kNone};
    if (flat) {
        ++flatDepth_;
        if (!flatReported_) {
            flatReported_ = true;
            problem(line, std::string(group ? "GROUP" : "OBJECT") +
                              (tooDeep ? " nested deeper than " + std::to_string(kMaxLabelNesting) +
                                             " levels"
                                       : " whose path is longer than " +
                                             std::to_string(kMaxObjectPathBytes) + " bytes") +
                              ": it and what it holds are read as if flat");
        }
    } else {
        if (!path_.empty()) {
            path_ += '.';
        }
        path_ += name;
        block.object = label_.objects.size();
        const std::size_t here = label_.statements.size();
        label_.objects.push_back({name, path_, group, line, here, here});
    }
    ++openByName_[(group ? "G" : "O") + name];
    ++openKind_[group];
    blocks_.push_back(std::move(block));
}

void Reader::popBlock() {
    const Block& b = blocks_.back();
    if (b.object == kNone) {
        --flatDepth_;
    } else {
        label_.objects[b.object].endStatement = label_.statements.size();
        path_.resize(b.pathLength);
    }
    const auto named = openByName_.find((b.group ? "G" : "O") + b.name);
    if (--named->second == 0) {
        openByName_.erase(named);
    }
    --openKind_[b.group];
    blocks_.pop_back();
}

// Closes the innermost open block of the kind (and name, when given). Blocks
// inside it that were left open close with it; a closer that matches no open
// block closes the innermost one.
void Reader::closeBlock(bool group, const std::string* name, int line) {
    const auto closer = [&] {
        return std::string(group ? "END_GROUP" : "END_OBJECT") + (name ? " = " + shown(*name) : "");
    };
    if (blocks_.empty()) {
        problem(line, closer() + " closes nothing");
        return;
    }
    const bool matches =
        name ? openByName_.count((group ? "G" : "O") + *name) > 0 : openKind_[group] > 0;
    if (!matches) {
        problem(line, closer() + " closes " + describe(blocks_.back()));
        popBlock();
        return;
    }
    for (;;) {
        const Block& b = blocks_.back();
        const bool hit = b.group == group && (!name || b.name == *name);
        if (!hit) {
            problem(line, describe(b) + " (line " + std::to_string(b.line) +
                              ") is not closed before " + closer());
        }
        popBlock();
        if (hit) {
            return;
        }
    }
}

void Reader::readStatement() {
    const int line = line_;
    const unsigned char c = at(pos_);
    if (!is(c, kLetter) && c != '^') {
        if (is(c, kNonText)) {
            reportNonText(line);
        } else {
            problem(line, "cannot read the line starting " + excerpt(restOfLine(pos_)));
        }
        resync(pos_, line_, line);
        return;
    }
    const std::size_t wordEnd = bareEnd(pos_ + 1);
    const std::string_view word = t_.substr(pos_, wordEnd - pos_);
    const bool keywordChars = std::all_of(word.begin() + 1, word.end(), [](char k) {
        return is(static_cast<unsigned char>(k), kKeyword);
    });
    if (!keywordChars || (c == '^' && (word.size() == 1 || !is(at(pos_ + 1), kLetter)))) {
        problem(line, "cannot read the keyword " + excerpt(word));
        resync(pos_, line_, line);
        return;
    }
    pos_ = wordEnd;
    std::string keyword = asciiUpperCopy(word);
    const std::string_view k = keyword;
    const bool endObject = k == "END_OBJECT";
    const bool endGroup = k == "END_GROUP";
    const Gap gap = skipGap(GapMode::SameLine);
    if (gap != Gap::Token || t_[pos_] != '=') {
        if ((endObject || endGroup) && gap != Gap::Token) {
            closeBlock(endGroup, nullptr, line);
            return;
        }
        if (gap == Gap::Token && is(at(pos_), kNonText)) {
            reportNonText(line_);
        } else {
            problem(line, "no \"=\" after " + shown(keyword));
        }
        resync(pos_, line_, line);
        return;
    }
    ++pos_;

    LabelValue value;
    const ValueResult result = readValue(keyword, line, value);
    bool resume = result == ValueResult::Failed;
    if (result == ValueResult::Read && skipGap(GapMode::SameLine) == Gap::Token) {
        if (is(at(pos_), kNonText)) {
            reportNonText(line_);
        } else {
            problem(line_,
                    "text after the value of " + shown(keyword) + ": " + excerpt(restOfLine(pos_)));
        }
        errorPos_ = pos_;
        errorLine_ = line_;
        resume = true;
    }

    if (k == "OBJECT" || k == "BEGIN_OBJECT" || k == "GROUP" || k == "BEGIN_GROUP") {
        const bool group = k == "GROUP" || k == "BEGIN_GROUP";
        openBlock(group, nameOf(keyword, value, line), line);
    } else if (endObject || endGroup) {
        if (result == ValueResult::Read && value.kind != ValueKind::Invalid) {
            const std::string name = nameOf(keyword, value, line);
            closeBlock(endGroup, &name, line);
        } else {
            closeBlock(endGroup, nullptr, line);
        }
    } else {
        label_.statements.push_back({std::move(keyword), path_, std::move(value), line});
    }
    if (resume) {
        resync(errorPos_, errorLine_, line);
    }
}

PdsLabel Reader::read() {
    // Room for the statements of a typical label at once; about one a line.
    constexpr std::size_t kBytesPerStatement = 24;
    constexpr std::size_t kMostReserved = 1024;
    label_.statements.reserve(std::min(t_.size() / kBytesPerStatement, kMostReserved));
    for (;;) {
        if (skipGap(GapMode::Statement) == Gap::TextEnd) {
            break;
        }
        std::size_t offset = 0;
        if (endLineAt(pos_, &offset)) {
            label_.endFound = true;
            label_.endOffset = offset;
            break;
        }
        readStatement();
    }
    const char* where = label_.endFound ? " at END" : " at the end of the text";
    if (!label_.endFound) {
        // The last line that holds anything, not the empty one after a final line break.
        if (line_ > 1 && !t_.empty() && t_.back() == '\n') {
            --line_;
        }
        problem(line_, "no END line");
        label_.endOffset = t_.size();
    }
    while (!blocks_.empty()) {
        const Block& b = blocks_.back();
        problem(line_,
                describe(b) + " (line " + std::to_string(b.line) + ") is not closed" + where);
        popBlock();
    }
    return std::move(label_);
}

}  // namespace

const LabelStatement* PdsLabel::find(std::string_view keyword, std::string_view object) const {
    for (const LabelStatement& s : statements) {
        if (equalsIgnoringAsciiCase(s.keyword, keyword) &&
            equalsIgnoringAsciiCase(s.object, object)) {
            return &s;
        }
    }
    return nullptr;
}

const LabelObject* PdsLabel::findObject(std::string_view objectName) const {
    for (const LabelObject& o : objects) {
        if (equalsIgnoringAsciiCase(o.name, objectName)) {
            return &o;
        }
    }
    return nullptr;
}

const LabelStatement* PdsLabel::findIn(std::string_view objectName,
                                       std::string_view keyword) const {
    const LabelObject* object = findObject(objectName);
    if (object == nullptr) {
        return nullptr;
    }
    const std::size_t end = std::min(object->endStatement, statements.size());
    for (std::size_t i = object->firstStatement; i < end; ++i) {
        const LabelStatement& s = statements[i];
        if (s.object == object->path && equalsIgnoringAsciiCase(s.keyword, keyword)) {
            return &s;
        }
    }
    return nullptr;
}

PdsLabel ParseLabel(std::string_view text) {
    return Reader(text).read();
}

PointerTarget ReadPointer(const LabelValue& value) {
    PointerTarget target;
    const auto location = [&target](const LabelValue& v) {
        if (v.kind != ValueKind::Integer || v.integer < 1) {
            return false;
        }
        if (v.unit == "BYTES" || v.unit == "BYTE") {
            target.inBytes = true;
        } else if (!v.unit.empty()) {
            return false;
        }
        target.location = v.integer;
        return true;
    };
    const auto file = [&target](const LabelValue& v) {
        if (v.kind != ValueKind::Text || v.text.empty() || !v.unit.empty()) {
            return false;
        }
        target.file = v.text;
        return true;
    };
    switch (value.kind) {
        case ValueKind::Integer:
            target.valid = location(value);
            break;
        case ValueKind::Text:
            target.valid = file(value);
            break;
        case ValueKind::Sequence:
            target.valid =
                value.items.size() == 2 && file(value.items[0]) && location(value.items[1]);
            break;
        default:
            break;
    }
    return target.valid ? target : PointerTarget();
}

}  // namespace pds
