// Feeds arbitrary bytes to the frame loader as files on disk: the kind is
// told from the bytes and the label, an uncompressed frame is read sample by
// sample, a compressed one through its label's layout, so that any read or
// write outside a buffer, and any frame larger than its label allows, is
// caught by the sanitizers.
//
// The first byte picks the files: 0 one file named X.IMG, 1 one named X.IMQ,
// 2 a detached label X.LBL and its data X.IMG, the input split at the first
// kSplit marker (the label first).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "pdsframe.h"

namespace {

constexpr char kSplit[] = "\n@@DATA@@\n";

std::filesystem::path folder() {
    static const std::filesystem::path dir = [] {
        const char* shm = "/dev/shm";
        std::filesystem::path base =
            std::filesystem::exists(shm) ? shm : std::filesystem::temp_directory_path();
        base /= "orn-fuzz-frame-" + std::to_string(::getpid());
        std::filesystem::create_directories(base);
        return base;
    }();
    return dir;
}

void write(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    static FrameLoader loader;
    const std::filesystem::path dir = folder();
    std::error_code ec;
    for (const char* name : {"X.IMG", "X.IMQ", "X.LBL"}) {
        std::filesystem::remove(dir / name, ec);
    }
    const int mode = data[0] % 3;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::filesystem::path open;
    if (mode == 2) {
        const auto at = rest.find(kSplit);
        const std::string label = rest.substr(0, at);
        const std::string samples =
            at == std::string::npos ? std::string() : rest.substr(at + sizeof kSplit - 1);
        write(dir / "X.LBL", reinterpret_cast<const std::uint8_t*>(label.data()), label.size());
        write(dir / "X.IMG", reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size());
        open = dir / (data[0] % 2 == 0 ? "X.LBL" : "X.IMG");
    } else {
        open = dir / (mode == 0 ? "X.IMG" : "X.IMQ");
        write(open, data + 1, size - 1);
    }
    Frame frame;
    const LoadResult result = loader.Load(open, frame);
    if (result.readable()) {
        // Every level and value of the frame is within its vectors.
        volatile std::int32_t sink = 0;
        if (frame.width > 0 && frame.height > 0) {
            sink = frame.value(frame.width - 1, frame.height - 1) + frame.levels.back();
        }
        (void)sink;
    }
    return 0;
}
