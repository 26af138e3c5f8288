// Small helpers shared by the tests: where the built programs are, and
// temporary sandboxes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testutils {

// Folder of the built executables; CTest passes it in ORN_BIN_DIR.
inline std::string binDir() {
    const char* dir = std::getenv("ORN_BIN_DIR");
    return dir ? std::string(dir) : std::string(".");
}

inline bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

inline std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace testutils
