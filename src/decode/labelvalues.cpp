// The label reader's values: scalars, units, and sequences and sets to any
// allowed depth, with the problems a value can have.
#include <algorithm>

#include "asciitext.h"
#include "labelreader.h"

namespace pds::detail {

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
    valueLine_ = line_;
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

}  // namespace pds::detail
