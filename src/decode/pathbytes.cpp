// File names as text and back, byte for byte.
#include "pathbytes.h"

#include <cstdint>

namespace {

// Where the bytes that are not UTF-8 stand: byte b as U+EF00 + b.
constexpr char32_t kByteBase = 0xEF00;
// Bytes below 0x80 are valid UTF-8 by themselves, so the range starts at kByteBase + 0x80.
constexpr char32_t kFirstByteStand = 0xEF80;
constexpr char32_t kLastByteStand = 0xEFFF;

bool standsForAByte(char32_t c) {
    return c >= kFirstByteStand && c <= kLastByteStand;
}

// The code point of the UTF-8 sequence at `at` and its length; 0 when none is there.
std::size_t readUtf8(std::string_view s, std::size_t at, char32_t* c) {
    const auto byte = [&](std::size_t i) { return std::uint8_t(s[i]); };
    const std::uint8_t b = byte(at);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (b < 0x80) {
        *c = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        length = 2, value = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3, value = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4, value = b & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (at + length > s.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
        // E2 82 AC builds 0x2, then 0x82, then 0x20AC.
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and what lies past Unicode are not UTF-8.
    if (value < least || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
        return 0;
    }
    *c = value;
    return length;
}

// Expects c to be at most 0x10FFFF. U+1F600 leaves 0xF600 after the subtraction, which splits into
// D83D and DE00.
void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += char16_t(c);
    } else {
        c -= 0x10000;
        out += char16_t(0xD800 + (c >> 10));
        out += char16_t(0xDC00 + (c & 0x3FF));
    }
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace

// Each step takes one valid character or a single bad byte, so reading picks up again right after
// the bad one: 61 E9 62 becomes a, U+EFE9, b. No byte gives more than one UTF-16 unit, so the
// reserved room is enough.
std::u16string PathTextOfBytes(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t c = 0;
        const std::size_t length = readUtf8(bytes, at, &c);
        // A valid character in the reserved range is split as well, or it would turn back into one
        // byte instead of its three: U+EF80, bytes EE BE 80, becomes U+EFEE U+EFBE U+EF80.
        if (length == 0 || standsForAByte(c)) {
            // Each byte of it stands for itself.
            const std::size_t count = length == 0 ? 1 : length;
            for (std::size_t i = 0; i < count; ++i) {
                text += char16_t(kByteBase + std::uint8_t(bytes[at + i]));
            }
            at += count;
        } else {
            appendUtf16(text, c);
            at += length;
        }
    }
    return text;
}

// Undoes PathTextOfBytes. A surrogate without its partner, which that function never produces, is
// written as three bytes that are not valid UTF-8, so such text does not survive a trip to bytes
// and back.
std::string PathBytesOfText(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        char32_t c = text[at];
        if (c >= 0xD800 && c <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
            text[at + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step below passes the
            // second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[at + 1] - 0xDC00);
            ++at;
        }
        if (standsForAByte(c)) {
            bytes += char(c - kByteBase);
        } else {
            appendUtf8(bytes, c);
        }
    }
    return bytes;
}
