// FITS header cards for a PDS label.
#include "fitscards.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "exportframe.h"

namespace pdsexport {
namespace {

constexpr std::size_t kNameChars = 8;
constexpr std::size_t kFixedValueWidth = 20;  // numbers end in column 30
constexpr std::size_t kMinStringChars = 8;    // strings are padded to 8 characters
constexpr char kContinueField[] = "CONTINUE  ";
constexpr char kHierarch[] = "HIERARCH ";
constexpr char kCommentField[] = "COMMENT ";
constexpr char kCommentSeparator[] = " / ";
// Under this prefix go label keywords that are FITS keywords themselves.
constexpr char kReservedPrefix[] = "PDS";
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kLastPrintable = 0x7E;
constexpr char kLineStart = '|';
constexpr char kLineContinues = '+';

// Keywords FITS defines (or that the writer writes itself): a label keyword
// of such a name is kept under HIERARCH PDS.
const char* const kFitsKeywords[] = {
    "SIMPLE",  "BITPIX",   "NAXIS",    "EXTEND",   "END",     "BZERO",    "BSCALE",   "BLANK",
    "BUNIT",   "DATAMIN",  "DATAMAX",  "COMMENT",  "HISTORY", "CONTINUE", "LONGSTRN", "XTENSION",
    "PCOUNT",  "GCOUNT",   "GROUPS",   "EXTNAME",  "EXTVER",  "EXTLEVEL", "DATE",     "DATE-OBS",
    "ORIGIN",  "TELESCOP", "INSTRUME", "OBSERVER", "OBJECT",  "AUTHOR",   "REFERENC", "EQUINOX",
    "EPOCH",   "BLOCKED",  "TFIELDS",  "THEAP",    "INHERIT", "CHECKSUM", "DATASUM",  "HIERARCH",
    "WCSAXES", "RADESYS",  "LONPOLE",  "LATPOLE",  "MJD-OBS", "CREATOR",  "ORIGFILE",
};
// Keywords FITS defines with an axis or column number after them.
const char* const kNumberedFitsKeywords[] = {
    "NAXIS", "CTYPE", "CRPIX", "CRVAL", "CDELT", "CROTA", "CUNIT", "PSCAL",
    "PZERO", "PTYPE", "TTYPE", "TFORM", "TUNIT", "TSCAL", "TZERO", "TNULL",
    "TDISP", "TDIM",  "TBCOL", "PC",    "CD",    "PV",    "PS",
};

bool printable(unsigned char c) {
    return c >= kFirstPrintable && c <= kLastPrintable;
}

bool allPrintable(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return printable(static_cast<unsigned char>(c)); });
}

bool nameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool reservedName(std::string_view name) {
    for (const char* k : kFitsKeywords) {
        if (name == k) {
            return true;
        }
    }
    for (const char* k : kNumberedFitsKeywords) {
        const std::string_view prefix(k);
        if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix &&
            std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                        [](char c) { return c >= '0' && c <= '9'; })) {
            return true;
        }
    }
    return false;
}

// Byte b as "\HH".
std::string escapeByte(unsigned char b) {
    char text[4];
    std::snprintf(text, sizeof text, "\\%02X", b);
    return text;
}

// Bytes as printable ASCII: every byte outside it, and the backslash, as \HH.
// Returned as units, each one character or one escape, so that no escape is split.
std::vector<std::string> escapedUnits(std::string_view bytes) {
    std::vector<std::string> units;
    units.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        units.push_back(printable(b) && c != '\\' ? std::string(1, c) : escapeByte(b));
    }
    return units;
}

std::string doubledQuotes(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    for (const char c : s) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    return out;
}

// Appends " / comment" when the card has room for it, cut to the room left.
std::string withComment(std::string card, std::string_view comment) {
    const std::size_t separator = sizeof kCommentSeparator - 1;
    if (comment.empty() || card.size() + separator + 1 > kCardChars) {
        return card;
    }
    card += kCommentSeparator;
    card += comment.substr(0, kCardChars - card.size());
    return card;
}

// A PDS text value as FITS holds it: line breaks with the blanks around them
// become one blank, and tabs blanks, as PDS readers take them.
std::string foldedText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) {
                out.pop_back();
            }
            while (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t' ||
                                           text[i + 1] == '\r' || text[i + 1] == '\n')) {
                ++i;
            }
            out += ' ';
        } else {
            out += c == '\t' ? ' ' : c;
        }
    }
    return out;
}

// Whether FITS reads `token` as a real: [+-] digits with a point and/or an
// exponent (E or D), digits on at least one side of the point.
bool fitsReal(std::string_view token) {
    std::size_t i = 0;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
        ++i;
    }
    std::size_t digits = 0;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') {
        ++i;
        ++digits;
    }
    bool point = false;
    if (i < token.size() && token[i] == '.') {
        point = true;
        ++i;
        while (i < token.size() && token[i] >= '0' && token[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    bool exponent = false;
    if (i < token.size() && (token[i] == 'E' || token[i] == 'D')) {
        exponent = true;
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
            ++i;
        }
        std::size_t expDigits = 0;
        while (i < token.size() && token[i] >= '0' && token[i] <= '9') {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0) {
            return false;
        }
    }
    return i == token.size() && (point || exponent);
}

// A value as a FITS card holds it.
struct CardValue {
    enum Kind { Number, Logical, String, None } kind = None;
    std::string text;     // Number and Logical: as written on the card; String: the content
    std::string comment;  // "[UNIT]", a based integer as written
};

CardValue cardValue(const pds::LabelValue& v) {
    CardValue out;
    const std::string unit = v.unit.empty() ? std::string() : "[" + v.unit + "]";
    // The number as written: the raw text up to its unit.
    std::string token = v.raw.substr(0, v.raw.find_first_of(" \t<"));
    switch (v.kind) {
        case pds::ValueKind::Integer:
            out.kind = CardValue::Number;
            out.text = std::to_string(v.integer);
            out.comment = unit;
            if (token.find('#') != std::string::npos && allPrintable(token)) {
                out.comment += (out.comment.empty() ? "" : " ") + token;
            }
            break;
        case pds::ValueKind::Real: {
            if (!std::isfinite(v.number)) {
                break;
            }
            std::transform(token.begin(), token.end(), token.begin(),
                           [](char c) { return c == 'e' ? 'E' : c; });
            if (!fitsReal(token)) {
                char text[32];
                std::snprintf(text, sizeof text, "%.17G", v.number);
                token = text;
                if (token.find_first_of(".E") == std::string::npos) {
                    token += '.';
                }
            }
            out.kind = CardValue::Number;
            out.text = token;
            out.comment = unit;
            break;
        }
        case pds::ValueKind::Symbol:
            if (v.text == "TRUE" || v.text == "FALSE") {
                out.kind = CardValue::Logical;
                out.text = v.text == "TRUE" ? "T" : "F";
            } else {
                out.kind = CardValue::String;
                out.text = v.text;
            }
            break;
        case pds::ValueKind::Text:
            out.kind = CardValue::String;
            out.text = foldedText(v.text);
            break;
        case pds::ValueKind::Literal:
        case pds::ValueKind::Time:
            out.kind = CardValue::String;
            out.text = v.text;
            break;
        case pds::ValueKind::Sequence:
        case pds::ValueKind::Set:
            out.kind = CardValue::String;
            out.text = v.raw;
            break;
        case pds::ValueKind::Invalid:
            break;
    }
    if (out.kind == CardValue::String && !allPrintable(out.text)) {
        out.kind = CardValue::None;
    }
    return out;
}

std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t dot = path.find('.', start);
        const std::size_t end = dot == std::string::npos ? path.size() : dot;
        names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// Whether a name can stand as one word of a HIERARCH name.
bool hierarchWord(std::string_view word) {
    return !word.empty() && allPrintable(word) &&
           word.find_first_of(" ='/") == std::string_view::npos;
}

// The cards of one statement; empty when it fits no card (name taken or too long,
// value FITS cannot hold).
std::vector<std::string> statementCards(const pds::LabelStatement& s, std::set<std::string>& taken,
                                        bool* continued) {
    const CardValue value = cardValue(s.value);
    if (value.kind == CardValue::None) {
        return {};
    }
    std::string field;
    std::string name;
    if (s.object.empty() && IsPlainFitsName(s.keyword)) {
        name = s.keyword;
        field = PlainNameField(name);
    } else {
        std::vector<std::string> words;
        if (s.object.empty() && reservedName(s.keyword)) {
            words.push_back(kReservedPrefix);
        }
        for (std::string& w : splitPath(s.object)) {
            words.push_back(std::move(w));
        }
        words.push_back(s.keyword);
        for (const std::string& w : words) {
            if (!hierarchWord(w)) {
                return {};
            }
            name += (name.empty() ? "" : " ") + w;
        }
        field = kHierarch + name + " = ";
    }
    // Readers take a HIERARCH name as the same keyword as a plain one of that name.
    if (!taken.insert(name).second) {
        return {};
    }
    std::vector<std::string> cards;
    if (value.kind == CardValue::String) {
        cards = StringCards(field, value.text, value.comment, continued);
    } else {
        std::string text = value.text;
        if (field.size() == kNameChars + 2 && text.size() < kFixedValueWidth) {
            text.insert(0, kFixedValueWidth - text.size(), ' ');
        }
        if (field.size() + text.size() <= kCardChars) {
            cards.push_back(withComment(field + text, value.comment));
        }
    }
    if (cards.empty()) {
        taken.erase(name);
    }
    return cards;
}

void append(std::vector<std::string>& to, std::vector<std::string> cards) {
    for (std::string& c : cards) {
        to.push_back(std::move(c));
    }
}

int depth(const pds::LabelObject& o) {
    return static_cast<int>(std::count(o.path.begin(), o.path.end(), '.'));
}

// Whether block b lies inside block a.
bool contains(const pds::LabelObject& a, const pds::LabelObject& b) {
    return a.firstStatement <= b.firstStatement && b.endStatement <= a.endStatement &&
           depth(b) > depth(a);
}

std::string blockStart(const pds::LabelObject& o) {
    return (o.group ? "GROUP = " : "OBJECT = ") + o.name;
}
std::string blockEnd(const pds::LabelObject& o) {
    return (o.group ? "END_GROUP = " : "END_OBJECT = ") + o.name;
}

}  // namespace

bool IsPlainFitsName(std::string_view keyword) {
    return !keyword.empty() && keyword.size() <= kNameChars &&
           std::all_of(keyword.begin(), keyword.end(), nameChar) && !reservedName(keyword);
}

std::string PlainNameField(std::string_view name) {
    std::string field(name);
    field.resize(kNameChars, ' ');
    return field + "= ";
}

std::vector<std::string> StringCards(std::string_view nameField, std::string_view value,
                                     std::string_view comment, bool* continued) {
    std::string quoted = doubledQuotes(value);
    const bool fixedFormat = nameField.size() == kNameChars + 2;
    if (fixedFormat && quoted.size() < kMinStringChars) {
        quoted.resize(kMinStringChars, ' ');
    }
    std::string single = std::string(nameField) + "'" + quoted + "'";
    if (single.size() <= kCardChars) {
        return {withComment(std::move(single), comment)};
    }
    // Pieces of the value, each as long as its card allows ("'", "&'" around it),
    // never splitting a doubled quote.
    constexpr std::size_t kQuotesAndAmpersand = 3;
    if (nameField.size() + kQuotesAndAmpersand + 2 > kCardChars) {
        return {};
    }
    std::vector<std::string> cards;
    std::string field(nameField);
    std::size_t room = kCardChars - field.size() - kQuotesAndAmpersand;
    std::string piece;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::size_t width = value[i] == '\'' ? 2 : 1;
        if (piece.size() + width > room) {
            cards.push_back(field + "'" + piece + "&'");
            piece.clear();
            field = kContinueField;
            room = kCardChars - field.size() - kQuotesAndAmpersand;
        }
        piece += value[i] == '\'' ? "''" : std::string(1, value[i]);
    }
    cards.push_back(withComment(field + "'" + piece + "'", comment));
    if (continued) {
        *continued = true;
    }
    return cards;
}

std::vector<std::string> CommentCards(std::string_view text) {
    std::vector<std::string> cards;
    std::string card = kCommentField;
    const std::size_t limit = sizeof kCommentField - 1 + kCommentChars;
    for (const std::string& unit : escapedUnits(text)) {
        if (card.size() + unit.size() > limit) {
            cards.push_back(card);
            card = kCommentField;
        }
        card += unit;
    }
    cards.push_back(card);
    return cards;
}

std::vector<std::string> KeywordCards(const pds::PdsLabel& label, bool* continued) {
    std::vector<std::string> cards;
    std::set<std::string> taken;
    const auto& objects = label.objects;
    std::vector<std::size_t> open;  // blocks entered and not yet left, outermost first
    std::size_t next = 0;           // the next block to enter
    const std::size_t count = label.statements.size();
    auto leave = [&] {
        append(cards, CommentCards(blockEnd(objects[open.back()])));
        open.pop_back();
    };
    for (std::size_t i = 0; i <= count; ++i) {
        // Blocks that start before statement i (all the rest after the last one).
        while (next < objects.size() && (objects[next].firstStatement <= i || i == count)) {
            while (!open.empty() && !contains(objects[open.back()], objects[next])) {
                leave();
            }
            append(cards, CommentCards(blockStart(objects[next])));
            open.push_back(next++);
        }
        if (i == count) {
            break;
        }
        while (!open.empty() && objects[open.back()].endStatement <= i) {
            leave();
        }
        const pds::LabelStatement& s = label.statements[i];
        std::vector<std::string> own = statementCards(s, taken, continued);
        if (own.empty()) {
            own = CommentCards((s.object.empty() ? "" : s.object + ".") + s.keyword + " = " +
                               s.value.raw);
        }
        append(cards, std::move(own));
    }
    while (!open.empty()) {
        leave();
    }
    return cards;
}

std::vector<std::string> LabelBlockCards(std::string_view label) {
    const std::vector<LabelLine> lines = SplitLabelLines(label);
    if (lines.empty()) {
        return {};
    }
    // A last line without a line end is common (a label file that stops
    // after END) and does not make the endings mixed.
    const bool openEnd = lines.back().end.empty();
    const auto ended = lines.end() - (openEnd ? 1 : 0);
    const bool allCrLf =
        std::all_of(lines.begin(), ended, [](const LabelLine& l) { return l.end == "\r\n"; });
    const bool allLf = !allCrLf && std::all_of(lines.begin(), ended,
                                               [](const LabelLine& l) { return l.end == "\n"; });
    std::string ending = allCrLf ? "each ended by CR LF"
                         : allLf ? "each ended by LF"
                                 : "line ends escaped";
    if ((allCrLf || allLf) && openEnd) {
        ending += " except the last";
    }
    std::vector<std::string> cards;
    cards.push_back(std::string(kCommentField) + kLabelBlockStart + std::to_string(lines.size()) +
                    " lines, " + ending);

    const std::size_t limit = sizeof kCommentField - 1 + kCommentChars;
    for (const LabelLine& line : lines) {
        std::vector<std::string> units = escapedUnits(line.text);
        if (!allCrLf && !allLf) {
            for (std::string& u : escapedUnits(line.end)) {
                units.push_back(std::move(u));
            }
        }
        std::string card = std::string(kCommentField) + kLineStart;
        std::vector<std::string> carried;  // blanks moved from the end of a card to the next
        // Ends a card: a plain blank cannot be its last character, as readers
        // drop trailing blanks; it becomes an escape, or moves to the next card.
        auto finish = [&] {
            while (card.back() == ' ') {
                if (card.size() + 2 <= limit) {
                    card.pop_back();
                    card += escapeByte(' ');
                    break;
                }
                card.pop_back();
                carried.insert(carried.begin(), " ");
            }
            cards.push_back(card);
            card = std::string(kCommentField) + kLineContinues;
            for (const std::string& c : carried) {
                card += c;
            }
            carried.clear();
        };
        for (const std::string& unit : units) {
            if (card.size() + unit.size() > limit) {
                finish();
            }
            card += unit;
        }
        finish();
        // Blanks moved on from the line's last card need a card of their own.
        constexpr std::size_t kNothingYet = sizeof kCommentField - 1 + 1;  // "COMMENT " and "+"
        while (card.size() > kNothingYet) {
            finish();
        }
    }
    cards.push_back(std::string(kCommentField) + kLabelBlockEnd);
    return cards;
}

}  // namespace pdsexport
