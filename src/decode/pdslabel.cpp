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
    if (p + 3 > m_t.size() || asciiUpper(m_t[p]) != 'E' || asciiUpper(m_t[p + 1]) != 'N' ||
        asciiUpper(m_t[p + 2]) != 'D') {
        return false;
    }
    std::size_t q = p + 3;
    while (q < m_t.size()) {
        const unsigned char c = at(q);
        if (is(c, kBlank)) {
            ++q;
        } else if (commentAt(q)) {
            const std::size_t end = lineEnd(q);
            const std::size_t close = m_t.substr(0, end).find("*/", q + 2);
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
    *offset = m_t.size();
    return true;
}

// Whether the line starting at p starts a statement: KEYWORD =, END_OBJECT,
// END_GROUP or END. The reader resumes at such a line after a problem.
bool Reader::lineStartsStatement(std::size_t p) const {
    while (p < m_t.size() && is(at(p), kBlank)) {
        ++p;
    }
    std::size_t unused = 0;
    if (p >= m_t.size() || endLineAt(p, &unused)) {
        return p < m_t.size();
    }
    if (!is(at(p), kLetter) && m_t[p] != '^') {
        return false;
    }
    std::size_t q = p + 1;
    while (q < m_t.size() && is(at(q), kKeyword)) {
        ++q;
    }
    const std::string_view word = m_t.substr(p, q - p);
    if (equalsIgnoringAsciiCase(word, "END_OBJECT") || equalsIgnoringAsciiCase(word, "END_GROUP")) {
        return true;
    }
    while (q < m_t.size() && is(at(q), kBlank)) {
        ++q;
    }
    return q < m_t.size() && m_t[q] == '=';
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
        const std::size_t found = m_t.substr(0, end).find(closer, p);
        if (found != kNone) {
            return found;
        }
        std::size_t unused = 0;
        if (end == m_t.size()) {
            memo = {from, m_t.size()};
            return kNone;
        }
        p = end + 1;
        std::size_t q = p;
        while (q < m_t.size() && is(at(q), kBlank)) {
            ++q;
        }
        if (endLineAt(q, &unused)) {
            memo = {from, p};
            return kNone;
        }
    }
}

void Reader::problem(int line, std::string message) {
    auto& problems = m_label.problems;
    if (problems.size() < kMaxLabelProblems) {
        problems.push_back({line, std::move(message)});
    } else if (problems.size() == kMaxLabelProblems) {
        problems.push_back({line, "further problems are not listed"});
    }
}

void Reader::reportNonText(int line) {
    if (line != m_lastNonTextLine) {
        m_lastNonTextLine = line;
        problem(line, "bytes that are not text");
    }
}

void Reader::skipComment() {
    const std::size_t close = findAcrossLines(m_pos + 2, "*/", m_commentSearch);
    if (close == kNone) {
        // Taken to end with its line, so that the lines after it are still read.
        problem(m_line, "comment not closed");
        m_pos = lineEnd(m_pos);
        return;
    }
    m_line += static_cast<int>(std::count(m_t.begin() + static_cast<std::ptrdiff_t>(m_pos),
                                          m_t.begin() + static_cast<std::ptrdiff_t>(close), '\n'));
    m_pos = close + 2;
}

Reader::Gap Reader::skipGap(GapMode mode) {
    while (m_pos < m_t.size()) {
        const unsigned char c = at(m_pos);
        if (is(c, kBlank)) {
            ++m_pos;
        } else if (c == '\n') {
            if (mode == GapMode::SameLine) {
                return Gap::LineEnd;
            }
            ++m_pos;
            ++m_line;
            if (mode == GapMode::Value && lineStartsStatement(m_pos)) {
                return Gap::StatementLine;
            }
        } else if (commentAt(m_pos)) {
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
        if (end == m_t.size()) {
            m_pos = end;
            m_line = line;
            return;
        }
        start = end + 1;
        ++line;
    }
    for (;;) {
        if (lineStartsStatement(start)) {
            m_pos = start;
            m_line = line;
            return;
        }
        const std::size_t end = lineEnd(start);
        if (end == m_t.size()) {
            m_pos = end;
            m_line = line;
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
    const std::size_t pathLength = m_path.size() + (m_path.empty() ? 0 : 1) + name.size();
    const bool tooDeep = m_blocks.size() >= static_cast<std::size_t>(kMaxLabelNesting);
    const bool flat = m_flatDepth > 0 || tooDeep || pathLength > kMaxObjectPathBytes;
    Block block{name, group, line, m_path.size(), kNone};
    if (flat) {
        ++m_flatDepth;
        if (!m_flatReported) {
            m_flatReported = true;
            problem(line, std::string(group ? "GROUP" : "OBJECT") +
                              (tooDeep ? " nested deeper than " + std::to_string(kMaxLabelNesting) +
                                             " levels"
                                       : " whose path is longer than " +
                                             std::to_string(kMaxObjectPathBytes) + " bytes") +
                              ": it and what it holds are read as if flat");
        }
    } else {
        if (!m_path.empty()) {
            m_path += '.';
        }
        m_path += name;
        block.object = m_label.objects.size();
        const std::size_t here = m_label.statements.size();
        m_label.objects.push_back({name, m_path, group, line, here, here});
    }
    ++m_openByName[(group ? "G" : "O") + name];
    ++m_openKind[group];
    m_blocks.push_back(std::move(block));
}

void Reader::popBlock() {
    const Block& b = m_blocks.back();
    if (b.object == kNone) {
        --m_flatDepth;
    } else {
        m_label.objects[b.object].endStatement = m_label.statements.size();
        m_path.resize(b.pathLength);
    }
    const auto named = m_openByName.find((b.group ? "G" : "O") + b.name);
    if (--named->second == 0) {
        m_openByName.erase(named);
    }
    --m_openKind[b.group];
    m_blocks.pop_back();
}

// Closes the innermost open block of the kind (and name, when given). Blocks
// inside it that were left open close with it; a closer that matches no open
// block closes the innermost one.
void Reader::closeBlock(bool group, const std::string* name, int line) {
    const auto closer = [&] {
        return std::string(group ? "END_GROUP" : "END_OBJECT") + (name ? " = " + shown(*name) : "");
    };
    if (m_blocks.empty()) {
        problem(line, closer() + " closes nothing");
        return;
    }
    const bool matches =
        name ? m_openByName.count((group ? "G" : "O") + *name) > 0 : m_openKind[group] > 0;
    if (!matches) {
        problem(line, closer() + " closes " + describe(m_blocks.back()));
        popBlock();
        return;
    }
    for (;;) {
        const Block& b = m_blocks.back();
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
    const int line = m_line;
    const unsigned char c = at(m_pos);
    if (!is(c, kLetter) && c != '^') {
        if (is(c, kNonText)) {
            reportNonText(line);
        } else {
            problem(line, "cannot read the line starting " + excerpt(restOfLine(m_pos)));
        }
        resync(m_pos, m_line, line);
        return;
    }
    const std::size_t wordEnd = bareEnd(m_pos + 1);
    const std::string_view word = m_t.substr(m_pos, wordEnd - m_pos);
    const bool keywordChars = std::all_of(word.begin() + 1, word.end(), [](char k) {
        return is(static_cast<unsigned char>(k), kKeyword);
    });
    if (!keywordChars || (c == '^' && (word.size() == 1 || !is(at(m_pos + 1), kLetter)))) {
        problem(line, "cannot read the keyword " + excerpt(word));
        resync(m_pos, m_line, line);
        return;
    }
    m_pos = wordEnd;
    std::string keyword = asciiUpperCopy(word);
    const std::string_view k = keyword;
    const bool endObject = k == "END_OBJECT";
    const bool endGroup = k == "END_GROUP";
    const Gap gap = skipGap(GapMode::SameLine);
    if (gap != Gap::Token || m_t[m_pos] != '=') {
        if ((endObject || endGroup) && gap != Gap::Token) {
            closeBlock(endGroup, nullptr, line);
            return;
        }
        if (gap == Gap::Token && is(at(m_pos), kNonText)) {
            reportNonText(m_line);
        } else {
            problem(line, "no \"=\" after " + shown(keyword));
        }
        resync(m_pos, m_line, line);
        return;
    }
    ++m_pos;

    LabelValue value;
    m_valueLine = line;
    const ValueResult result = readValue(keyword, line, value);
    const int valueLine = m_valueLine;
    bool resume = result == ValueResult::Failed;
    if (result == ValueResult::Read && skipGap(GapMode::SameLine) == Gap::Token) {
        if (is(at(m_pos), kNonText)) {
            reportNonText(m_line);
        } else {
            problem(m_line, "text after the value of " + shown(keyword) + ": " +
                                excerpt(restOfLine(m_pos)));
        }
        m_errorPos = m_pos;
        m_errorLine = m_line;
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
        m_label.statements.push_back(
            {std::move(keyword), m_path, std::move(value), line, valueLine});
    }
    if (resume) {
        resync(m_errorPos, m_errorLine, line);
    }
}

PdsLabel Reader::read() {
    // Room for the statements of a typical label at once; about one a line.
    constexpr std::size_t kBytesPerStatement = 24;
    constexpr std::size_t kMostReserved = 1024;
    m_label.statements.reserve(std::min(m_t.size() / kBytesPerStatement, kMostReserved));
    for (;;) {
        if (skipGap(GapMode::Statement) == Gap::TextEnd) {
            break;
        }
        std::size_t offset = 0;
        if (endLineAt(m_pos, &offset)) {
            m_label.endFound = true;
            m_label.endOffset = offset;
            break;
        }
        readStatement();
    }
    const char* where = m_label.endFound ? " at END" : " at the end of the text";
    if (!m_label.endFound) {
        // The last line that holds anything, not the empty one after a final line break.
        if (m_line > 1 && !m_t.empty() && m_t.back() == '\n') {
            --m_line;
        }
        problem(m_line, "no END line");
        m_label.endOffset = m_t.size();
    }
    while (!m_blocks.empty()) {
        const Block& b = m_blocks.back();
        problem(m_line,
                describe(b) + " (line " + std::to_string(b.line) + ") is not closed" + where);
        popBlock();
    }
    return std::move(m_label);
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
