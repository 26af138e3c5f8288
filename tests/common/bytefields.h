// Little-endian fields of a file read into memory, for tests that check a
// file's layout byte by byte (the BMP writer, the converter's bitmaps).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testutils {

inline std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

inline std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint16_t(b[at] | b[at + 1] << 8);
}

}  // namespace testutils
