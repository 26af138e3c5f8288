// The label reader's statement reader: one forward pass over the text with a
// stack of open objects. Its value reading lives in labelvalues.cpp, the rest
// in pdslabel.cpp. Shared by those two units only; no Qt here.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "labeltext.h"
#include "pdslabel.h"

namespace pds::detail {

class Reader {
public:
    explicit Reader(std::string_view text) : m_t(text) {}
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

    unsigned char at(std::size_t i) const { return static_cast<unsigned char>(m_t[i]); }
    std::size_t lineEnd(std::size_t p) const;
    std::size_t lineStart(std::size_t p) const;
    std::string_view restOfLine(std::size_t p) const;  // without the blanks at its end
    bool commentAt(std::size_t p) const {
        return m_t[p] == '/' && p + 1 < m_t.size() && m_t[p + 1] == '*';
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

    std::string_view m_t;
    std::size_t m_pos = 0;
    int m_line = 1;
    PdsLabel m_label;

    FailedSearch m_commentSearch;
    FailedSearch m_quoteSearch;
    int m_lastNonTextLine = 0;
    std::size_t m_errorPos = 0;  // where a failed value stopped, to resynchronise from
    int m_errorLine = 0;
    bool m_cutReported = false;
    int m_valueLine = 0;  // the line the value being read starts on

    std::vector<Open> m_open;
    LabelValue m_scratch;  // items of a value past kMaxValueBytes go here and are dropped

    std::string m_path;
    std::vector<Block> m_blocks;
    int m_flatDepth = 0;  // innermost blocks read as flat
    bool m_flatReported = false;
    std::unordered_map<std::string, int> m_openByName;  // kind letter + name -> open blocks
    int m_openKind[2] = {0, 0};                         // open objects, open groups
};

inline std::size_t Reader::lineEnd(std::size_t p) const {
    const void* lf = p < m_t.size() ? std::memchr(m_t.data() + p, '\n', m_t.size() - p) : nullptr;
    return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - m_t.data()) : m_t.size();
}

inline std::string_view Reader::restOfLine(std::size_t p) const {
    std::string_view rest = m_t.substr(p, lineEnd(p) - p);
    while (!rest.empty() && is(static_cast<unsigned char>(rest.back()), kBlank)) {
        rest.remove_suffix(1);
    }
    return rest;
}

inline std::size_t Reader::lineStart(std::size_t p) const {
    while (p > 0 && m_t[p - 1] != '\n') {
        --p;
    }
    return p;
}

inline std::size_t Reader::bareEnd(std::size_t p) const {
    while (p < m_t.size() && is(at(p), kBare) && !commentAt(p)) {
        ++p;
    }
    return p;
}

}  // namespace pds::detail
