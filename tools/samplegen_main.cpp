// orn-samplegen: writes the sample volume into the directory it is given: its
// frames, and the files in other volumes' layouts beside them.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "pdsencoder.h"
#include "samplegen.h"

namespace {

// Turns a single directory argument into a set of written files. Arguments are read left to right,
// and a help option, an unknown option or a second directory ends the run before the disk is
// touched. After that the directory is created, the frames are encoded and gathered with the
// ready-made extra files in one list, and one loop writes that list out. Usage errors exit with 2,
// disk errors with 1.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "Usage: orn-samplegen DIRECTORY\n"
    "Writes ORN's sample volume (compressed and uncompressed frames, with the\n"
    "files of other volumes' layouts beside them) into DIRECTORY, creating it.\n"
    "\n"
    "Options:\n"
    "  -h, --help  Show this help.\n"
    "  --          Take what follows as the directory, even when it starts with -.\n";

int usageError(const std::string& problem) {
    std::fprintf(stderr, "orn-samplegen: %s\n%s", problem.c_str(), kUsage);
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    const char* directory = nullptr;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!optionsEnd && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
            std::fputs(kUsage, stdout);
            return kExitOk;
        }
        // Only the first -- is a marker; a second one fails this test and is taken as the
        // directory.
        if (!optionsEnd && std::strcmp(arg, "--") == 0) {
            optionsEnd = true;
            continue;
        }
        // A lone - counts as a directory name, since an option needs something after the dash.
        if (!optionsEnd && arg[0] == '-' && arg[1] != '\0') {
            return usageError(std::string("unknown option '") + arg + "'");
        }
        if (directory != nullptr) {
            return usageError("one DIRECTORY only");
        }
        directory = arg;
    }
    if (directory == nullptr) {
        return usageError("no DIRECTORY given");
    }
    const std::filesystem::path dir(directory);
    std::error_code ec;
    // A directory that already exists is no error, so the error code is tested and not the
    // returned bool.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "orn-samplegen: %s: %s\n", directory, ec.message().c_str());
        return kExitFailed;
    }
    std::vector<samplegen::SampleFile> files;
    for (const samplegen::SampleFrame& frame : samplegen::SampleVolume()) {
        files.push_back({frame.fileName, pdsenc::EncodeFile(frame.image, frame.label)});
    }
    // The elements belong to a temporary vector, so their bytes can be moved out.
    for (samplegen::SampleFile& extra : samplegen::SampleVolumeExtras()) {
        files.push_back(std::move(extra));
    }
    for (const samplegen::SampleFile& file : files) {
        const std::filesystem::path path = dir / file.fileName;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.bytes.data()),
                  std::streamsize(file.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "orn-samplegen: cannot write %s\n", path.string().c_str());
            return kExitFailed;
        }
    }
    return kExitOk;
}
