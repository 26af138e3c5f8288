// Helpers of the image writer tests: frames of any size and depth, labels
// that are hard to carry, and zlib's inflate as an independent reader.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "exportframe.h"
#include "testimages.h"

namespace exporttest {

using Bytes = std::vector<std::uint8_t>;

// Inflates a zlib stream that should give `expected` bytes; sets `error` when
// zlib refuses it (a bad code, a wrong checksum, a stream that does not end).
inline Bytes Inflate(const Bytes& stream, std::size_t expected, std::string* error) {
    Bytes out(expected + 1);  // one more, so that too long an output shows
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        *error = "inflateInit failed";
        return {};
    }
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    if (rc != Z_STREAM_END) {
        *error =
            "inflate: " + std::to_string(rc) + (z.msg ? std::string(" ") + z.msg : std::string());
    } else if (z.avail_in != 0) {
        *error = "bytes after the end of the stream";
    }
    out.resize(z.total_out);
    inflateEnd(&z);
    return out;
}

// Samples of one frame, kept with the frame that points at them.
struct TestFrame {
    std::vector<std::uint8_t> bytes;
    pdsexport::ExportFrame frame;

    TestFrame() = default;
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;

    // Sample (x, y) as a number: signed when the frame is.
    long at(int x, int y) const {
        const std::uint8_t* row = pdsexport::RowStart(frame, y);
        if (frame.bits == 8) {
            return frame.isSigned ? long(std::int8_t(row[x])) : long(row[x]);
        }
        std::uint16_t v;
        std::memcpy(&v, row + 2 * x, 2);
        return frame.isSigned ? long(std::int16_t(v)) : long(v);
    }
};

// A frame of width x height with every sample different from its neighbours
// where the depth allows, the extremes of the range included (the first
// samples are the smallest and the largest values), and `padding` unused
// bytes at the end of each row.
inline void MakeFrame(TestFrame& t, int width, int height, int bits, bool isSigned,
                      std::uint64_t seed = 1, int padding = 0) {
    const std::size_t bytesPer = std::size_t(bits / 8);
    const std::size_t stride = std::size_t(width) * bytesPer + std::size_t(padding);
    t.bytes.assign(stride * std::size_t(height), 0xEE);
    pdsenc::Random rng(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            std::uint8_t* at = t.bytes.data() + std::size_t(y) * stride + std::size_t(x) * bytesPer;
            // Smallest, largest, then a slope with noise on it.
            std::uint64_t v = i == 0 ? 0 : (i == 1 ? ~0ull : (i * 37 + (rng.next() >> 60)));
            if (bits == 8) {
                std::uint8_t b = std::uint8_t(v);
                if (isSigned && i < 2) {
                    b = i == 0 ? 0x80 : 0x7F;  // -128, 127
                }
                *at = b;
            } else {
                std::uint16_t s = std::uint16_t(v * 251);
                if (i < 2) {
                    s = isSigned ? (i == 0 ? 0x8000 : 0x7FFF) : (i == 0 ? 0 : 0xFFFF);
                }
                std::memcpy(at, &s, 2);
            }
        }
    }
    t.frame = {};
    t.frame.width = width;
    t.frame.height = height;
    t.frame.bits = bits;
    t.frame.isSigned = isSigned;
    t.frame.samples = t.bytes.data();
    t.frame.stride = padding == 0 ? 0 : std::ptrdiff_t(stride);
    t.frame.sourceName = "C1234567.IMQ";
    t.frame.software = "ORN 1.0.0.104";
    t.frame.time = 1700000000;  // 2023-11-14 22:13:20 UTC
}

// Labels that are hard to carry: the cases every writer's text is tested on.
struct LabelCase {
    const char* name;
    std::string label;
};

inline void PrintTo(const LabelCase& c, std::ostream* os) {
    *os << c.name;
}

inline std::string JoinCrLf(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) {
        s += l + "\r\n";
    }
    return s;
}

inline std::vector<LabelCase> HardLabels() {
    std::vector<LabelCase> cases;
    cases.push_back({"Typical", JoinCrLf(pdsenc::SampleLabel("C1234567", 40))});
    cases.push_back({"Empty", ""});
    cases.push_back(
        {"Latin1Bytes", JoinCrLf({"PDS_VERSION_ID = PDS3", "OBSERVER = \"J\xe9r\xf4me M\xfcller\"",
                                  "NOTE = \"\xb5m and \xb0"
                                  "C, \xa9 \xff\"",
                                  "END_OF_TEXT = 1"})});
    cases.push_back(
        {"QuotesAndApostrophes", JoinCrLf({"TITLE = \"Io's \"\"plume\"\" at 'noon'\"",
                                           "NAME = 'LITERAL'", "PATH = \"C:\\\\DATA\\\\X\""})});
    std::string longLine = "DESCRIPTION = \"";
    for (int i = 0; i < 30; ++i) {
        longLine += "word" + std::to_string(i) + " ";
    }
    longLine += "\"";
    cases.push_back({"LinesOver80", JoinCrLf({"PDS_VERSION_ID = PDS3", longLine,
                                              std::string(200, 'X') + " = 1"})});
    cases.push_back({"LfOnly", "PDS_VERSION_ID = PDS3\nTARGET_NAME = IO\nEND\n"});
    cases.push_back({"MixedEndsNoFinalBreak", "A = 1\r\nB = 2\nC = 3\r\n\r\nD = \"last\""});
    cases.push_back(
        {"TrailingBlanks", JoinCrLf({"A = 1   ", "   ", "B = \"x\"" + std::string(70, ' ')})});
    cases.push_back({"MultiLineText", JoinCrLf({"NOTE = \"first line", "  second line with 'quote'",
                                                "  third\"", "LINES = 800"})});
    std::string big;
    for (int i = 0; big.size() < 70 * 1024; ++i) {
        big += "HISTORY_" + std::to_string(i) + " = \"step " + std::to_string(i) +
               " of the pipeline\"\r\n";
    }
    cases.push_back({"Above64KB", big});
    cases.push_back({"NulByte", std::string("A = \"x\0y\"\r\nB = 2\r\n", 19)});
    return cases;
}

}  // namespace exporttest
