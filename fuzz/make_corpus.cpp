// Writes the starting corpus of the decoder fuzzer: valid files cut down to a
// few lines, and a few damaged ones.
#include <filesystem>
#include <fstream>
#include <string>

#include "pdsencoder.h"
#include "testimages.h"

namespace {

void write(const std::filesystem::path& path, const pdsenc::Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    constexpr int kCorpusLines = 4;
    int n = 0;
    for (const pdsenc::Image& image :
         {pdsenc::PlanetImage(1), pdsenc::NoiseImage(2), pdsenc::GradientImage(), pdsenc::FlatImage(40)}) {
        pdsenc::FileParts parts = pdsenc::EncodeImage(image, pdsenc::SampleLabel("FUZZ", 5));
        parts.lines.resize(kCorpusLines);
        write(dir / ("start" + std::to_string(n++)), pdsenc::Serialize(parts));
        parts.endRecord = false;
        write(dir / ("start" + std::to_string(n++)), pdsenc::Serialize(parts));
    }
    return 0;
}
