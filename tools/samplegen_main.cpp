// orn-samplegen: writes the sample volume into the directory it is given.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "pdsencoder.h"
#include "samplegen.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: orn-samplegen DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "orn-samplegen: %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    for (const samplegen::SampleFrame& frame : samplegen::SampleVolume()) {
        const pdsenc::Bytes bytes = pdsenc::EncodeFile(frame.image, frame.label);
        const std::filesystem::path path = dir / frame.fileName;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "orn-samplegen: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
