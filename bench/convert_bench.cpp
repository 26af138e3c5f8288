// Converter speed on a volume of 56 frames (the sample volume's scenes, each
// several times), converted in this process by the same routine the program
// runs (without the program's start-up).
//
// decode/volume is the sum of the pure decode times of the volume's files
// (decoding from memory) with the decoder the converter uses, the table
// decoder; decode/volume-tree the same with the tree walk the viewer uses.
//
// Targets (real time, ratios printed after the table):
//   convert/pgm/j1   at most 1.3 x decode/volume: the rest is reading,
//                    writing and bookkeeping
//   convert/png/j1   at most 1.6 x decode/volume (PNG with the label inside)
//   convert/tiff/j1  at most 1.6 x decode/volume
//   convert/fits/j1  at most 1.3 x decode/volume
//   convert/*/j2     at most 0.6 x convert/*/j1 on a 2-core machine
// Each ratio against decode/volume-tree is printed too.
//
// Outputs go to a fresh folder for every iteration (clearing it is not timed),
// in the system's temporary folder or in --out-dir=DIR; every file is synced to
// disk before it replaces anything (QSaveFile), so the disk's sync latency is
// part of the figure: compare a folder on disk with one on tmpfs (/dev/shm).
#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "batch.h"
#include "console.h"
#include "convertoptions.h"
#include "inputscan.h"
#include "pdsencoder.h"
#include "pdsreader.h"
#include "samplegen.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr double kPgmTarget = 1.3;
constexpr double kPngTarget = 1.6;
constexpr double kTiffTarget = 1.6;
constexpr double kFitsTarget = 1.3;
constexpr double kParallelTarget = 0.6;
constexpr double kMinSeconds = 3.0;
constexpr int kVolumeFiles = 56;

struct Volume {
    fs::path inputDir;
    std::vector<Bytes> files;
};

Volume writeVolume(const fs::path& dir) {
    Volume volume;
    volume.inputDir = dir;
    fs::create_directories(dir);
    const std::vector<samplegen::SampleFrame> frames = samplegen::SampleVolume();
    for (int i = 0; i < kVolumeFiles; ++i) {
        const samplegen::SampleFrame& frame = frames[static_cast<std::size_t>(i) % frames.size()];
        Bytes bytes = pdsenc::EncodeFile(frame.image, frame.label);
        std::ofstream(dir / (std::to_string(i) + "_" + frame.fileName), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        volume.files.push_back(std::move(bytes));
    }
    return volume;
}

void decodeVolume(benchmark::State& state, const Volume& volume, LineDecoderKind kind) {
    PdsDecoder decoder;
    decoder.setLineDecoder(kind);
    Bytes frame(std::size_t(kImageWidth) * kImageHeight);
    const RowTarget target{frame.data(), kImageWidth, kImageHeight, kImageWidth};
    for (auto _ : state) {
        for (const Bytes& file : volume.files) {
            MemorySource source(file.data(), file.size());
            decoder.decode(source, target);
            benchmark::DoNotOptimize(frame.data());
            benchmark::ClobberMemory();
        }
    }
    state.counters["files_per_s"] = benchmark::Counter(
        double(volume.files.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void convertVolume(benchmark::State& state, const Volume& volume, const fs::path& outDir,
                   ExportFormat format, int jobs) {
    ConvertOptions options;
    options.format = format;
    options.jobs = jobs;
    options.quiet = true;
    options.outputDir = QString::fromStdString(outDir.string());
    const std::vector<ConvertJob> plan =
        PlanJobs({QString::fromStdString(volume.inputDir.string())}, options);
    Console console(QStringLiteral("orn-convert"), stdout, stderr, true, false);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(outDir);
        fs::create_directories(outDir);
        state.ResumeTiming();
        const BatchSummary summary = RunBatch(plan, options, console);
        if (summary.converted != int(volume.files.size())) {
            state.SkipWithError("not every file converted");
            break;
        }
    }
    state.counters["files_per_s"] = benchmark::Counter(
        double(volume.files.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// Keeps the real time of every run, to print the targets' ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            m_seconds[run.benchmark_name()] =
                run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatio(const char* what, const std::string& over, const std::string& under,
                    double target) const {
        const auto a = m_seconds.find(over), b = m_seconds.find(under);
        if (a == m_seconds.end() || b == m_seconds.end() || b->second <= 0) {
            return;
        }
        const double ratio = a->second / b->second;
        std::printf("%s: %s / %s = %.3f (target <= %.2f: %s)\n", what, over.c_str(), under.c_str(),
                    ratio, target, ratio <= target ? "met" : "NOT met");
    }

private:
    std::map<std::string, double> m_seconds;
};

std::string runName(const char* base) {
    return std::string(base) + "/min_time:3.000/real_time";
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    fs::path outBase = fs::temp_directory_path();
    const std::string outFlag = "--out-dir=";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(outFlag, 0) == 0) {
            outBase = arg.substr(outFlag.size());
        }
    }
    const fs::path work = fs::temp_directory_path() / "orn-bench-convert";
    const fs::path outDir = outBase / "orn-bench-convert-out";
    const Volume volume = writeVolume(work / "volume");

    benchmark::RegisterBenchmark(
        "decode/volume",
        [&](benchmark::State& s) { decodeVolume(s, volume, LineDecoderKind::Table); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(kMinSeconds)
        ->UseRealTime();
    benchmark::RegisterBenchmark(
        "decode/volume-tree",
        [&](benchmark::State& s) { decodeVolume(s, volume, LineDecoderKind::Tree); })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(kMinSeconds)
        ->UseRealTime();
    struct Case {
        const char* name;
        ExportFormat format;
        int jobs;
    };
    const Case cases[] = {
        {"convert/pgm/j1", ExportFormat::Pgm, 1},   {"convert/pgm/j2", ExportFormat::Pgm, 2},
        {"convert/png/j1", ExportFormat::Png, 1},   {"convert/png/j2", ExportFormat::Png, 2},
        {"convert/tiff/j1", ExportFormat::Tiff, 1}, {"convert/tiff/j2", ExportFormat::Tiff, 2},
        {"convert/fits/j1", ExportFormat::Fits, 1}, {"convert/fits/j2", ExportFormat::Fits, 2},
        {"convert/bmp/j1", ExportFormat::Bmp, 1},   {"convert/bmp/j2", ExportFormat::Bmp, 2},
    };
    for (const Case& c : cases) {
        benchmark::RegisterBenchmark(
            c.name,
            [&, c](benchmark::State& s) { convertVolume(s, volume, outDir, c.format, c.jobs); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(kMinSeconds)
            ->UseRealTime();
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const struct {
        const char* format;
        double target;
    } targets[] = {
        {"pgm", kPgmTarget}, {"png", kPngTarget}, {"tiff", kTiffTarget}, {"fits", kFitsTarget}};
    for (const auto& t : targets) {
        const std::string one = std::string("convert/") + t.format + "/j1";
        const std::string two = std::string("convert/") + t.format + "/j2";
        reporter.printRatio("against decoding", runName(one.c_str()), runName("decode/volume"),
                            t.target);
        reporter.printRatio("against the tree walk", runName(one.c_str()),
                            runName("decode/volume-tree"), t.target);
        reporter.printRatio("two workers", runName(two.c_str()), runName(one.c_str()),
                            kParallelTarget);
    }
    benchmark::Shutdown();
    fs::remove_all(work);
    fs::remove_all(outDir);
    return 0;
}
