// The frame the writers take, and the helpers they share.
#include "exportframe.h"

#include <cstring>
#include <ctime>

#include "pdsframe.h"

namespace pdsexport {
namespace {

// Flipping the top bit of a two's complement sample adds half the range:
// -128 becomes 0 and 127 becomes 255 (16-bit alike).
constexpr std::uint8_t kSignFlip8 = 0x80;
constexpr std::uint16_t kSignFlip16 = 0x8000;
// Room for a date written by WriteTimeText, and its NUL.
constexpr std::size_t kTimeTextSize = 64;

constexpr unsigned char kLatin1Last = 0xFF;
constexpr unsigned char kAsciiLast = 0x7F;

}  // namespace

// Points at the frame's own memory where it can and copies only samples of 8 bits or fewer. The
// stride stays 0 because all three sources are packed.
ExportFrame ExportFrameOf(const Frame& frame, std::vector<std::uint8_t>& scratch) {
    ExportFrame out;
    out.width = frame.width;
    out.height = frame.height;
    out.isSigned = frame.isSigned;
    if (!frame.hasSamples()) {
        out.bits = 8;  // the levels are the stored values
        out.samples = frame.levels.data();
    } else if (frame.bits > 8) {
        // Depths between 8 and 16 travel in 16-bit samples without scaling: a 12-bit 4095 stays
        // 4095.
        out.bits = 16;
        out.samples = frame.samples.data();
    } else {
        out.bits = 8;
        // Resizing may move the buffer and the loop overwrites it, so an earlier result that used
        // the same scratch is no longer valid.
        scratch.resize(frame.samples.size());
        for (std::size_t i = 0; i < scratch.size(); ++i) {
            // The low byte of a sign-extended value is the same number in 8 bits: -3 is 0xFFFD,
            // and 0xFD is -3 again.
            scratch[i] = static_cast<std::uint8_t>(frame.samples[i] & 0xFF);
        }
        out.samples = scratch.data();
    }
    return out;
}

// Stops at the first rule broken. Size and depth are checked before the stride, since RowBytes
// relies on both.
bool CheckFrame(const ExportFrame& frame, std::string* error) {
    auto fail = [error](const char* reason) {
        if (error) {
            *error = reason;
        }
        return false;
    };
    if (frame.width < 1 || frame.height < 1) {
        return fail("the frame has no pixels");
    }
    if (frame.width > kMaxFrameSide || frame.height > kMaxFrameSide) {
        return fail("the frame is larger than 8192 x 8192");
    }
    if (frame.bits != 8 && frame.bits != 16) {
        return fail("samples must have 8 or 16 bits");
    }
    if (frame.samples == nullptr) {
        return fail("the frame has no samples");
    }
    // Zero stands for packed rows and passes. A negative stride is refused along with short ones;
    // 100 pixels of 16 bits need at least 200.
    if (frame.stride != 0 && frame.stride < static_cast<std::ptrdiff_t>(RowBytes(frame))) {
        return fail("the row stride is shorter than a row");
    }
    return true;
}

int BytesPerSample(const ExportFrame& frame) {
    return frame.bits / 8;
}

std::size_t RowBytes(const ExportFrame& frame) {
    return static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(BytesPerSample(frame));
}

// Does not check y, which must lie within the height. With stride 0, row 3 of a 16-bit frame 10
// pixels wide starts at byte 60.
const std::uint8_t* RowStart(const ExportFrame& frame, int y) {
    const std::ptrdiff_t stride =
        frame.stride != 0 ? frame.stride : static_cast<std::ptrdiff_t>(RowBytes(frame));
    return static_cast<const std::uint8_t*>(frame.samples) + stride * y;
}

void UnsignedBigEndianRow(const ExportFrame& frame, int y, std::uint8_t* out) {
    const std::uint8_t* row = RowStart(frame, y);
    const int n = frame.width;
    if (frame.bits == 8) {
        if (!frame.isSigned) {
            std::memcpy(out, row, static_cast<std::size_t>(n));
            return;
        }
        for (int x = 0; x < n; ++x) {
            // -1 is stored as 0xFF and becomes 0x7F, which is 127, or -1 + 128.
            out[x] = static_cast<std::uint8_t>(row[x] ^ kSignFlip8);
        }
        return;
    }
    // A flip of 0 leaves unsigned samples unchanged, so one loop serves both kinds.
    const std::uint16_t flip = frame.isSigned ? kSignFlip16 : 0;
    for (int x = 0; x < n; ++x) {
        std::uint16_t v;
        std::memcpy(&v, row + 2 * x, sizeof v);  // rows need not be aligned
        v ^= flip;
        // Shifting works on the value, not on its bytes in memory, so the high byte comes first on
        // any machine. A signed -2 (0xFFFE) is flipped to 0x7FFE and written as 7F FE.
        out[2 * x] = static_cast<std::uint8_t>(v >> 8);
        out[2 * x + 1] = static_cast<std::uint8_t>(v & 0xFF);
    }
}

std::string Latin1ToUtf8(std::string_view latin1, char nul) {
    std::string utf8;
    // Bytes above 0x7F grow to two, so some extra room is reserved; the string still grows if that
    // is too little.
    utf8.reserve(latin1.size() + latin1.size() / 8);
    for (const char c : latin1) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0) {
            utf8 += nul;
        } else if (b <= kAsciiLast) {
            utf8 += c;
        } else {
            // The top two bits go into the lead byte and the low six into the next: 0xE9 becomes
            // C3 A9.
            utf8 += static_cast<char>(0xC0 | (b >> 6));
            utf8 += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return utf8;
}

// Decodes one sequence at a time. Where none is well formed, a single byte is kept as it stands
// and the scan resumes at the very next byte.
std::optional<std::string> Utf8ToLatin1(std::string_view utf8) {
    std::string latin1;
    latin1.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b <= kAsciiLast) {
            latin1 += static_cast<char>(b);
            ++i;
            continue;
        }
        // The length of a well-formed sequence that starts here; 0 when none does.
        std::size_t length = 0;
        std::uint32_t code = 0;
        // C0 and C1 could start only overlong forms, and a lead byte above F4 would pass U+10FFFF,
        // so neither counts as a start.
        if ((b & 0xE0) == 0xC0 && b >= 0xC2) {
            length = 2;
            code = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3;
            code = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0 && b <= 0xF4) {
            length = 4;
            code = b & 0x07;
        }
        if (length == 0 || i + length > utf8.size()) {
            latin1 += static_cast<char>(b);  // not UTF-8: a Latin-1 byte as it stands
            ++i;
            continue;
        }
        bool wellFormed = true;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) {
                wellFormed = false;
                break;
            }
            // Each following byte adds six bits: C3 A9 starts with 3 and gives 0xE9.
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms are not UTF-8 either.
        constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // The table is indexed by sequence length. E0 80 80 decodes to 0, below the 0x800 that
        // three bytes must reach, so E0 is kept as a plain byte.
        if (!wellFormed || code < kSmallest[length]) {
            latin1 += static_cast<char>(b);
            ++i;
            continue;
        }
        // A real character beyond Latin-1, such as U+20AC, makes the whole conversion fail; no
        // partial text is returned.
        if (code > kLatin1Last) {
            return std::nullopt;
        }
        latin1 += static_cast<char>(code);
        i += length;
    }
    return latin1;
}

// The lines are views into `label`, whose bytes must outlive them. "A\r\nB" gives "A" with "\r\n",
// then "B" with an empty end.
std::vector<LabelLine> SplitLabelLines(std::string_view label) {
    std::vector<LabelLine> lines;
    std::size_t start = 0;
    while (start < label.size()) {
        const std::size_t lf = label.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back({label.substr(start), {}});
            break;
        }
        std::size_t textEnd = lf;
        // Comparing with `start` first keeps the index from wrapping below zero when the label
        // opens with a line feed.
        if (textEnd > start && label[textEnd - 1] == '\r') {
            --textEnd;
        }
        lines.push_back(
            {label.substr(start, textEnd - start), label.substr(textEnd, lf + 1 - textEnd)});
        start = lf + 1;
    }
    return lines;
}

std::time_t WriteTime(const ExportFrame& frame) {
    // An unset time is read from the clock at each call, so set it when several dates in a file
    // must agree.
    return frame.time ? *frame.time : std::time(nullptr);
}

std::string WriteTimeText(const ExportFrame& frame, const char* format, Clock clock) {
    const std::time_t t = WriteTime(frame);
    std::tm parts{};
    // The reentrant conversions: gmtime and localtime share one buffer
    // between threads, and the converter writes files on several.
#ifdef _WIN32
    if (clock == Clock::Utc) {
        // The Windows functions take the result first and the time second, the reverse of the
        // POSIX ones below.
        gmtime_s(&parts, &t);
    } else {
        localtime_s(&parts, &t);
    }
#else
    if (clock == Clock::Utc) {
        gmtime_r(&t, &parts);
    } else {
        localtime_r(&t, &parts);
    }
#endif
    char text[kTimeTextSize];
    // strftime returns the length without the NUL, or 0 when the text does not fit, which gives an
    // empty string.
    const std::size_t n = std::strftime(text, sizeof text, format, &parts);
    return std::string(text, n);
}

}  // namespace pdsexport
