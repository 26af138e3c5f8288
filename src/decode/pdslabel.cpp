// Reader of PDS3 labels: one forward pass over the text with a small lexer, a
// statement reader and a stack of open objects. Every search is bounded by the
// line or by the next END line, and a failed search across lines is
// remembered, so that no input makes the reader go over the same text more
// than twice. This unit reads statements, objects and groups and answers
// questions about the result; labelvalues.cpp reads values, labeltext.cpp
// single words.
#include "pdslabel.h"

#include <algorithm>
#include <cctype>

#include "asciitext.h"
#include "labelreader.h"

namespace pds {
namespace detail {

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
    valueLine_ = line;
    const ValueResult result = readValue(keyword, line, value);
    const int valueLine = valueLine_;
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
        label_.statements.push_back({std::move(keyword), path_, std::move(value), line, valueLine});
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

}  // namespace detail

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
    return detail::Reader(text).read();
}

namespace {

// A bare word that names a file: letters, digits, "_", "-", "." and the
// volume's "[DIR.SUB]" folders, with a dot that starts an extension.
bool isBareFileName(const std::string& word) {
    if (word.empty()) {
        return false;
    }
    for (const char c : word) {
        const auto u = static_cast<unsigned char>(c);
        if (!(std::isalnum(u) || c == '_' || c == '-' || c == '.' || c == '[' || c == ']')) {
            return false;
        }
    }
    const std::size_t dot = word.rfind('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < word.size() &&
           word.find(']', dot) == std::string::npos;
}

}  // namespace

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
    // A file's name: quoted in either quotes, or a bare word that reads as a
    // file name (a stem and an extension), as some producers write it.
    const auto file = [&target](const LabelValue& v) {
        if (!v.unit.empty()) {
            return false;
        }
        std::string name;
        if (v.kind == ValueKind::Text || v.kind == ValueKind::Literal) {
            name = v.text;
        } else if (v.kind == ValueKind::Symbol || v.kind == ValueKind::Invalid) {
            if (!isBareFileName(v.raw)) {
                return false;
            }
            name = v.raw;
        }
        if (name.empty()) {
            return false;
        }
        target.file = name;
        return true;
    };
    switch (value.kind) {
        case ValueKind::Integer:
            target.valid = location(value);
            break;
        case ValueKind::Text:
        case ValueKind::Literal:
        case ValueKind::Symbol:
        case ValueKind::Invalid:
            target.valid = file(value);
            break;
        case ValueKind::Sequence:
            // ("NAME", location), or ("NAME") alone: the data start at its first byte.
            target.valid =
                (value.items.size() == 2 && file(value.items[0]) && location(value.items[1])) ||
                (value.items.size() == 1 && file(value.items[0]));
            break;
        default:
            break;
    }
    return target.valid ? target : PointerTarget();
}

}  // namespace pds
