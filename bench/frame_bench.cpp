// Loading whole frames from disk through the frame loader, label reading and
// description included, for each kind of file; and what reading the label
// costs beside decoding.
//
// Targets:
// - reading and interpreting the label adds at most 5 % to the load of an
//   800 x 800 compressed frame: compare frame/label-only/compressed-800 (the
//   description alone) with frame/load/compressed-800;
// - an uncompressed 8-bit frame loads at least 5 x faster than a compressed
//   one of the same size: frame/load/uncompressed-800 against
//   frame/load/compressed-800.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "pdsframe.h"
#include "pdslayouts.h"
#include "testimages.h"

namespace {

namespace fs = std::filesystem;

// The benchmark's files, written once into a folder of their own.
class Files {
public:
    Files() : m_dir(fs::temp_directory_path() / ("orn-bench-frame-" + std::to_string(::getpid()))) {
        fs::create_directories(m_dir);
        const pdsenc::Image planet = pdsenc::PlanetImage(21);
        write("compressed-800.IMQ", pdsenc::Serialize(pdsenc::EncodeLabelledFrame(
                                        pdsenc::StandardFramePlan(planet, pdsenc::Sfdu::Later))));
        pdsenc::RawFramePlan raw;
        raw.width = planet.width;
        raw.height = planet.height;
        raw.values.assign(planet.pixels.begin(), planet.pixels.end());
        write("uncompressed-800.IMG", pdsenc::AttachedRawFile(raw));
        pdsenc::RawFramePlan wide = raw;
        wide.bits = 16;
        wide.values = pdsenc::PlanetValues(21, planet.width, planet.height, 0, 4095);
        write("uncompressed16-800.IMG", pdsenc::AttachedRawFile(wide));
        write("mars-1204x1056.IMQ",
              pdsenc::Serialize(pdsenc::EncodeLabelledFrame(
                  pdsenc::MarsFramePlan(pdsenc::PlanetImageSized(21, 1204, 1056)))));
    }
    ~Files() {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    fs::path path(const std::string& name) const { return m_dir / name; }

private:
    void write(const std::string& name, const pdsenc::Bytes& bytes) {
        std::ofstream(m_dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    fs::path m_dir;
};

const Files& files() {
    static const Files f;
    return f;
}

void load(benchmark::State& state, const std::string& name) {
    const fs::path path = files().path(name);
    FrameLoader loader;
    Frame frame;
    for (auto _ : state) {
        const LoadResult result = loader.Load(path, frame);
        if (!result.readable() || !result.damage.empty()) {
            state.SkipWithError(("not a sound frame: " + result.reason()).c_str());
            return;
        }
        benchmark::DoNotOptimize(frame.levels.data());
    }
    state.counters["pixels"] = static_cast<double>(frame.levels.size());
}

void describe(benchmark::State& state, const std::string& name) {
    const fs::path path = files().path(name);
    FrameLoader loader;
    for (auto _ : state) {
        const FileDescription d = loader.Describe(path);
        benchmark::DoNotOptimize(d.lines);
    }
}

BENCHMARK_CAPTURE(load, compressed - 800, std::string("compressed-800.IMQ"))
    ->Name("frame/load/compressed-800")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(load, uncompressed - 800, std::string("uncompressed-800.IMG"))
    ->Name("frame/load/uncompressed-800")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(load, uncompressed16 - 800, std::string("uncompressed16-800.IMG"))
    ->Name("frame/load/uncompressed16-800")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(load, mars, std::string("mars-1204x1056.IMQ"))
    ->Name("frame/load/mars-1204x1056")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(describe, compressed - 800, std::string("compressed-800.IMQ"))
    ->Name("frame/label-only/compressed-800")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(describe, uncompressed - 800, std::string("uncompressed-800.IMG"))
    ->Name("frame/label-only/uncompressed-800")
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
