// The label reader's values: scalars, units, and sequences and sets to any
// allowed depth, with the problems a value can have.
#include <algorithm>

#include "asciitext.h"
#include "labelreader.h"

namespace pds::detail {

// Replaces whatever was read into root with its text alone, on one line and without trailing
// blanks. This destroys the items of the old root, so pointers to them in m_open must not be used
// afterwards; the callers return at once and the next readValue clears m_open.
void Reader::failValue(LabelValue& root, std::size_t start, std::size_t end) {
    root = LabelValue();
    root.raw = oneLine(m_t.substr(start, end - start));
    while (!root.raw.empty() && is(static_cast<unsigned char>(root.raw.back()), kBlank)) {
        root.raw.pop_back();
    }
    // The error place is where reading stopped, which can lie before `end`: most callers pass the
    // end of the line so that raw shows the rest of it.
    m_errorPos = m_pos;
    m_errorLine = m_line;
}

// Expects m_pos on the '<'. The unit must close on the same line, or m_pos stays where it is. "<
// km/s >" is stored as "KM/S".
bool Reader::readUnit(const std::string& keyword, LabelValue& v) {
    const std::size_t end = lineEnd(m_pos);
    const std::size_t close = m_t.substr(0, end).find('>', m_pos + 1);
    if (close == kNone) {
        problem(m_line, "unit not closed in the value of " + shown(keyword));
        return false;
    }
    std::string_view unit = m_t.substr(m_pos + 1, close - m_pos - 1);
    while (!unit.empty() && is(static_cast<unsigned char>(unit.front()), kBlank)) {
        unit.remove_prefix(1);
    }
    while (!unit.empty() && is(static_cast<unsigned char>(unit.back()), kBlank)) {
        unit.remove_suffix(1);
    }
    v.unit = asciiUpperCopy(unit.substr(0, kMaxValueBytes));
    m_pos = close + 1;
    return true;
}

// Reads one value that is not a sequence or set. True means m_pos is past it, even if v came out
// Invalid; false means a problem was reported and m_pos still stands on the first byte of the
// value.
bool Reader::readScalar(const std::string& keyword, LabelValue& v) {
    const unsigned char c = at(m_pos);
    if (c == '"') {
        const std::size_t close = findAcrossLines(m_pos + 1, "\"", m_quoteSearch);
        if (close == kNone) {
            problem(m_line, "quoted text not closed in the value of " + shown(keyword));
            return false;
        }
        const std::string_view content = m_t.substr(m_pos + 1, close - m_pos - 1);
        int breaks = 0;
        bool nonText = false;
        // Line breaks are counted over the whole text, not just the part kept below, so that
        // m_line stays right. Control bytes are reported, but bytes from 0x80 up are let through
        // in quoted text.
        for (const char ch : content) {
            breaks += ch == '\n';
            nonText = nonText || (is(static_cast<unsigned char>(ch), kNonText) &&
                                  static_cast<unsigned char>(ch) < 0x80);
        }
        if (nonText) {
            reportNonText(m_line);
        }
        v.kind = ValueKind::Text;
        v.text = textContent(content.substr(0, kMaxValueBytes));
        m_line += breaks;
        m_pos = close + 1;
        return true;
    }
    if (c == '\'') {
        const std::size_t end = lineEnd(m_pos);
        const std::size_t close = m_t.substr(0, end).find('\'', m_pos + 1);
        if (close == kNone) {
            problem(m_line, "literal not closed in the value of " + shown(keyword));
            return false;
        }
        v.kind = ValueKind::Literal;
        v.text = std::string(m_t.substr(m_pos + 1, std::min(close - m_pos - 1, kMaxValueBytes)));
        m_pos = close + 1;
        return true;
    }
    if (is(c, kBare)) {
        const std::size_t end = bareEnd(m_pos);
        const std::string_view word = m_t.substr(m_pos, end - m_pos);
        // An unreadable word is no failure: reading goes on after it, so (1, 2x, 3) keeps its
        // three items, the second one Invalid.
        if (!classifyBare(word.substr(0, kMaxValueBytes), v)) {
            v.kind = ValueKind::Invalid;
            problem(m_line, "cannot read the value " + excerpt(word) + " of " + shown(keyword));
        }
        m_pos = end;
        return true;
    }
    if (is(c, kNonText)) {
        reportNonText(m_line);
    } else {
        problem(m_line, "unexpected " + excerpt(m_t.substr(m_pos, 1)) + " in the value of " +
                            shown(keyword));
    }
    return false;
}

// Gives the slot for the next item of `open`. Once the value has passed kMaxValueBytes, further
// items go to m_scratch and are thrown away, so the syntax is still checked up to the closer while
// root gets no more items.
LabelValue* Reader::newItem(Open& open, std::size_t valueStart, const std::string& keyword) {
    if (!m_cutReported && m_pos - valueStart > kMaxValueBytes) {
        m_cutReported = true;
        problem(m_line, "the value of " + shown(keyword) + " is longer than " +
                            std::to_string(kMaxValueBytes) + " bytes and is cut");
    }
    if (m_cutReported || open.value == &m_scratch) {
        m_scratch = LabelValue();
        return &m_scratch;
    }
    // Adding an item may move the earlier ones, but those are finished. The sequences still open
    // are ancestors, whose own lists do not grow until their child is closed.
    open.value->items.emplace_back();
    return &open.value->items.back();
}

// Works without recursion: the outer loop starts a value at m_pos, the inner one handles what
// follows it, and m_open holds the sequences and sets still open. In (1, (2, 3) <m>) the ')' after
// 3 makes the inner sequence `done`, the inner loop goes round again and gives it the unit M, and
// the last ')' completes root. Missing leaves root untouched; Failed leaves it with only its text.
Reader::ValueResult Reader::readValue(const std::string& keyword, int statementLine,
                                      LabelValue& root) {
    m_cutReported = false;
    if (skipGap(GapMode::Value) != Gap::Token) {
        problem(statementLine, shown(keyword) + " has no value");
        return ValueResult::Missing;
    }
    m_valueLine = m_line;
    const std::size_t start = m_pos;
    m_open.clear();
    LabelValue* slot = &root;
    // A sequence or set that is not closed: m_pos is where the next statement
    // or the end of the text was met, or at a byte that is not text.
    const auto unclosed = [&]() {
        if (m_pos < m_t.size() && is(at(m_pos), kNonText)) {
            reportNonText(m_line);
        }
        const Open& top = m_open.back();
        problem(top.line, std::string(top.closer == ')' ? "sequence" : "set") +
                              " not closed in the value of " + shown(keyword));
        failValue(root, start, m_pos);
        return ValueResult::Failed;
    };
    const auto token = [&](Gap gap) { return gap == Gap::Token && !is(at(m_pos), kNonText); };
    for (;;) {
        // A value starts at m_pos: a sequence, a set or a scalar.
        LabelValue* done = nullptr;  // the value just completed
        std::size_t doneStart = m_pos;
        const char c = m_t[m_pos];
        if (c == '(' || c == '{') {
            // Tested before the push, so exactly kMaxSequenceNesting levels are allowed.
            if (m_open.size() >= static_cast<std::size_t>(kMaxSequenceNesting)) {
                problem(m_line, "sequences nested deeper than " +
                                    std::to_string(kMaxSequenceNesting) +
                                    " levels in the value of " + shown(keyword));
                failValue(root, start, lineEnd(m_pos));
                return ValueResult::Failed;
            }
            slot->kind = c == '(' ? ValueKind::Sequence : ValueKind::Set;
            m_open.push_back({slot, c == '(' ? ')' : '}', m_line, m_pos});
            ++m_pos;
            if (!token(skipGap(GapMode::Value))) {
                return unclosed();
            }
            // An empty () or {} is completed here with no items. After a comma there is no such
            // test, so (1,) fails in readScalar on the ')'.
            if (m_t[m_pos] != m_open.back().closer) {
                slot = newItem(m_open.back(), start, keyword);
                continue;
            }
            ++m_pos;
            done = m_open.back().value;
            m_open.pop_back();
        } else if (readScalar(keyword, *slot)) {
            done = slot;
        } else {
            failValue(root, start, lineEnd(m_pos));
            return ValueResult::Failed;
        }

        // After a value: its unit, then a comma, the closer of the innermost
        // open sequence or set, or (at the top) the end of the value.
        for (;;) {
            const GapMode mode = m_open.empty() ? GapMode::SameLine : GapMode::Value;
            // Taken before the gap is skipped, so that raw ends with the value or its unit and not
            // with the blanks or comments after it.
            std::size_t end = m_pos;
            Gap gap = skipGap(mode);
            if (gap == Gap::Token && m_t[m_pos] == '<') {
                if (!readUnit(keyword, *done)) {
                    failValue(root, start, lineEnd(m_pos));
                    return ValueResult::Failed;
                }
                end = m_pos;
                gap = skipGap(mode);
            }
            if (done != &m_scratch) {
                done->raw = oneLine(m_t.substr(doneStart, end - doneStart));
            }
            if (m_open.empty()) {
                // newItem measures only when an item starts, so a long scalar or a long last item
                // is first noticed here.
                if (!m_cutReported && end - start > kMaxValueBytes) {
                    m_cutReported = true;
                    problem(statementLine, "the value of " + shown(keyword) + " is longer than " +
                                               std::to_string(kMaxValueBytes) +
                                               " bytes and is cut");
                }
                return ValueResult::Read;
            }
            if (!token(gap)) {
                return unclosed();
            }
            Open& top = m_open.back();
            if (m_t[m_pos] == ',') {
                ++m_pos;
                if (!token(skipGap(GapMode::Value))) {
                    return unclosed();
                }
                slot = newItem(top, start, keyword);
                break;
            }
            if (m_t[m_pos] != top.closer) {
                problem(m_line, "unexpected " + excerpt(m_t.substr(m_pos, 1)) +
                                    " in the value of " + keyword);
                failValue(root, start, lineEnd(m_pos));
                return ValueResult::Failed;
            }
            // The closed sequence is now the value just completed, starting at its own bracket,
            // and the loop looks for its unit next. `top` refers into m_open, so it is read before
            // the pop.
            ++m_pos;
            done = top.value;
            doneStart = top.start;
            m_open.pop_back();
        }
    }
}

}  // namespace pds::detail
