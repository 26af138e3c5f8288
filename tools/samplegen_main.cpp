// orn-samplegen: writes the sample volume into the directory it is given: its
// frames, and the files in other volumes' layouts beside them.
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
    std::vector<samplegen::SampleFile> files;
    for (const samplegen::SampleFrame& frame : samplegen::SampleVolume()) {
        files.push_back({frame.fileName, pdsenc::EncodeFile(frame.image, frame.label)});
    }
    for (samplegen::SampleFile& extra : samplegen::SampleVolumeExtras()) {
        files.push_back(std::move(extra));
    }
    for (const samplegen::SampleFile& file : files) {
        const std::filesystem::path path = dir / file.fileName;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "orn-samplegen: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
