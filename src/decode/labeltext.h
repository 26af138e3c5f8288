// The label reader's own vocabulary: the classes of the bytes it reads, and
// the reading of single values (numbers, dates and times, symbols, quoted
// text) and of the messages that quote them. Shared by the label reader's
// units only; no Qt here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pdslabel.h"

namespace pds::detail {

// Problem messages quote at most this much of the text they are about.
inline constexpr std::size_t kExcerptBytes = 40;
inline constexpr std::size_t kNone = std::string_view::npos;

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

constexpr std::array<std::uint8_t, 256> makeClasses() {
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

inline constexpr std::array<std::uint8_t, 256> kClasses = makeClasses();

inline bool is(unsigned char c, CharClass k) {
    return (kClasses[c] & k) != 0;
}

// Text for a problem message: at most kExcerptBytes of it, bytes that are not
// printable ASCII as '?'.
std::string shown(std::string_view s);
std::string excerpt(std::string_view s);
// A bare word as a value: a number, a date or time, or a symbol.
bool classifyBare(std::string_view s, LabelValue& v);
// Quoted text with each line break as one LF.
std::string textContent(std::string_view s);
// A value as written, on one line: a gap between tokens that holds a line
// break or a comment becomes one blank, blanks around a line break inside
// quoted text too, and comments go.
std::string oneLine(std::string_view s);

}  // namespace pds::detail
