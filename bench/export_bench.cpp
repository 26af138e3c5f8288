// Image writers: time and bytes of each writer on realistic 800 x 800 frames
// (8-bit planetary frames of the test generator and of the sample volume, and
// a 16-bit one), against the pure decode time of the same frames (decoding
// from memory, as orn-bench-decode does).
//
// Targets, for the converter at -j 1 once it uses these writers:
//   png/...   at most 1.6 x the decode time of the same frame
//   tiff/...  at most 1.6 x
//   fits/...  at most 1.3 x
// measured against this machine's decode of the same frame, and also against
// the two reference decode times 4.5 ms (the tree decoder) and 0.8 ms (the
// batch decoder being written); the ratios are printed after the table.
// Sizes: every PNG at most 1.03 x what netpbm's pnmtopng writes for the same
// pixels (counter "vs_netpbm", when pnmtopng is installed).
//
// The PNG grid compares libdeflate and zlib at several levels and every
// filter choice, and libpng (with zlib) as the other way of writing the
// container; the TIFF grid compares strip heights, tiles and the predictor.
// --size_table prints, before the runs, the chosen PNG against pnmtopng on
// every frame of the sample volume and on PlanetImage frames.
#include <benchmark/benchmark.h>

#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "exportframe.h"
#include "fitswriter.h"
#include "pgmwriter.h"
#include "pdsencoder.h"
#include "pdsreader.h"
#include "pngwriter.h"
#include "tiffwriter.h"
#include "samplegen.h"
#include "testimages.h"

namespace {

namespace fs = std::filesystem;
using pdsexport::Bytes;
using pdsexport::ExportFrame;

constexpr double kPngTarget = 1.6;
constexpr double kTiffTarget = 1.6;
constexpr double kFitsTarget = 1.3;
constexpr double kTreeDecodeMs = 4.5;
constexpr double kBatchDecodeMs = 0.8;
constexpr double kNetpbmSizeTarget = 1.03;

// One frame to write: its samples, its label and its encoded file.
struct BenchFrame {
    std::string name;
    int bits = 8;
    std::vector<std::uint8_t> samples8;
    std::vector<std::uint16_t> samples16;
    std::string label;
    Bytes encoded;  // the compressed PDS file (8-bit frames only)
    std::size_t netpbmBytes = 0;

    ExportFrame frame() const {
        ExportFrame f;
        f.width = pdsenc::kWidth;
        f.height = pdsenc::kHeight;
        f.bits = bits;
        f.samples = bits == 8 ? static_cast<const void*>(samples8.data()) : samples16.data();
        f.label = label;
        f.sourceName = name + ".IMQ";
        f.software = "ORN bench";
        f.time = 0;
        return f;
    }
};

std::string joinLabel(const std::vector<std::string>& lines) {
    std::string label;
    for (const std::string& line : lines) {
        label += line + "\r\n";
    }
    return label;
}

BenchFrame frame8(const std::string& name, const pdsenc::Image& image,
                  const std::vector<std::string>& label) {
    BenchFrame f;
    f.name = name;
    f.samples8 = image.pixels;
    f.label = joinLabel(label);
    f.encoded = pdsenc::EncodeFile(image, label);
    return f;
}

// What netpbm's pnmtopng makes of the frame (its default settings), in bytes;
// 0 when pnmtopng is not installed.
std::size_t netpbmSize(const BenchFrame& f, const fs::path& dir) {
    const fs::path pgm = dir / (f.name + ".pgm");
    const fs::path png = dir / (f.name + ".png");
    {
        std::ofstream out(pgm, std::ios::binary);
        const int maxval = f.bits == 8 ? 255 : 65535;
        out << "P5\n" << pdsenc::kWidth << ' ' << pdsenc::kHeight << '\n' << maxval << '\n';
        if (f.bits == 8) {
            out.write(reinterpret_cast<const char*>(f.samples8.data()),
                      std::streamsize(f.samples8.size()));
        } else {
            for (const std::uint16_t v : f.samples16) {
                out.put(char(v >> 8)).put(char(v & 0xFF));
            }
        }
    }
    const std::string command =
        "pnmtopng '" + pgm.string() + "' > '" + png.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        return 0;
    }
    return fs::file_size(png);
}

void decodeFrame(benchmark::State& state, const BenchFrame& f) {
    PdsDecoder decoder;
    std::vector<std::uint8_t> rows(std::size_t(kImageWidth) * kImageHeight);
    const RowTarget target{rows.data(), kImageWidth, kImageHeight, kImageWidth};
    for (auto _ : state) {
        MemorySource source(f.encoded.data(), f.encoded.size());
        decoder.decode(source, target);
        benchmark::DoNotOptimize(rows.data());
        benchmark::ClobberMemory();
    }
}

void sizeCounters(benchmark::State& state, const BenchFrame& f, std::size_t bytes) {
    state.counters["bytes"] = double(bytes);
    if (f.netpbmBytes > 0) {
        state.counters["vs_netpbm"] = double(bytes) / double(f.netpbmBytes);
    }
}

void writePng(benchmark::State& state, const BenchFrame& f, pdsexport::PngSettings settings) {
    pdsexport::PngEncoder encoder(settings);
    const ExportFrame frame = f.frame();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const Bytes png = encoder.encode(frame);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    sizeCounters(state, f, bytes);
}

void writeTiff(benchmark::State& state, const BenchFrame& f, pdsexport::TiffSettings settings) {
    const ExportFrame frame = f.frame();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string error;
        const Bytes tiff = pdsexport::EncodeTiff(frame, settings, &error);
        if (tiff.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        bytes = tiff.size();
        benchmark::DoNotOptimize(tiff.data());
    }
    state.counters["bytes"] = double(bytes);
}

void writeFits(benchmark::State& state, const BenchFrame& f) {
    const ExportFrame frame = f.frame();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const Bytes fits = pdsexport::EncodeFits(frame);
        bytes = fits.size();
        benchmark::DoNotOptimize(fits.data());
    }
    state.counters["bytes"] = double(bytes);
}

void writePgm(benchmark::State& state, const BenchFrame& f, bool comments) {
    const ExportFrame frame = f.frame();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const Bytes pgm = pdsexport::EncodePgm(frame, comments);
        bytes = pgm.size();
        benchmark::DoNotOptimize(pgm.data());
    }
    state.counters["bytes"] = double(bytes);
}

// libpng over zlib, the other way of writing PNG files, with the same chunks.
struct PngSink {
    Bytes bytes;
    static void write(png_structp png, png_bytep data, png_size_t size) {
        auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
        sink->bytes.insert(sink->bytes.end(), data, data + size);
    }
    static void flush(png_structp) {}
};

Bytes libpngEncode(const ExportFrame& frame, int level, int filters) {
    PngSink sink;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &sink, &PngSink::write, &PngSink::flush);
    png_set_compression_level(png, level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), frame.bits,
                 PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_text text[3] = {};
    std::string source = frame.sourceName, software = frame.software, label = frame.label;
    text[0].compression = PNG_TEXT_COMPRESSION_NONE;
    text[0].key = const_cast<char*>("Source");
    text[0].text = source.data();
    text[1].compression = PNG_TEXT_COMPRESSION_NONE;
    text[1].key = const_cast<char*>("Software");
    text[1].text = software.data();
    text[2].compression = PNG_ITXT_COMPRESSION_NONE;
    text[2].key = const_cast<char*>(pdsexport::kPngLabelKeyword);
    text[2].text = label.data();
    text[2].itxt_length = label.size();
    png_set_text(png, info, text, 3);
    png_write_info(png, info);
    if (frame.bits == 16) {
        png_set_swap(png);
    }
    for (int y = 0; y < frame.height; ++y) {
        png_write_row(png, pdsexport::RowStart(frame, y));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return sink.bytes;
}

void writeLibpng(benchmark::State& state, const BenchFrame& f, int level, int filters) {
    const ExportFrame frame = f.frame();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const Bytes png = libpngEncode(frame, level, filters);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    sizeCounters(state, f, bytes);
}

// Keeps the times of every run, to print the targets' ratios at the end. Real
// time is what the converter's user waits; CPU time is printed beside it
// because on a machine shared with other work the real time of a
// single-threaded run grows with the others' load, and the CPU time much less.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // One figure a benchmark: the median of repetitions when there are any.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) {
                continue;
            }
            const std::string name = run.run_name.function_name;
            if (median || !m_times.count(name)) {
                const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
                m_times[name] = {run.GetAdjustedRealTime() / unit, run.GetAdjustedCPUTime() / unit};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Every run whose name starts with `prefix`, over the decode of its frame
    // (the run name's second part) and over the reference decode times.
    void printRatios(const std::string& prefix, double target) const {
        for (const auto& [name, t] : m_times) {
            if (name.rfind(prefix, 0) != 0) {
                continue;
            }
            const std::size_t a = name.find('/'), b = name.find('/', a + 1);
            const std::string frame = name.substr(a + 1, b - a - 1);
            const auto decode = m_times.find("decode/" + frame);
            const double realMs = t.real * 1e3, cpuMs = t.cpu * 1e3;
            std::printf("%-18s real %7.3f ms  cpu %7.3f ms", name.c_str(), realMs, cpuMs);
            if (decode != m_times.end()) {
                const double real = t.real / decode->second.real, cpu = t.cpu / decode->second.cpu;
                std::printf("  of decode: x%.2f real, x%.2f cpu (%s)", real, cpu,
                            real <= target ? "met" : "NOT met");
            }
            std::printf("  of %.1f ms: x%.2f (%s)  of %.1f ms: x%.2f\n", kTreeDecodeMs,
                        realMs / kTreeDecodeMs,
                        realMs / kTreeDecodeMs <= target ? "met" : "NOT met", kBatchDecodeMs,
                        realMs / kBatchDecodeMs);
        }
    }

private:
    struct Times {
        double real = 0;  // seconds
        double cpu = 0;
    };
    std::map<std::string, Times> m_times;
};

void printSizeTable(const std::vector<BenchFrame>& frames) {
    std::printf("%-20s %12s %12s %8s\n", "frame", "ORN PNG", "pnmtopng", "ratio");
    pdsexport::PngEncoder encoder;
    for (const BenchFrame& f : frames) {
        const std::size_t ours = encoder.encode(f.frame()).size();
        if (f.netpbmBytes == 0) {
            std::printf("%-20s %12zu %12s\n", f.name.c_str(), ours, "-");
            continue;
        }
        const double ratio = double(ours) / double(f.netpbmBytes);
        std::printf("%-20s %12zu %12zu %8.4f%s\n", f.name.c_str(), ours, f.netpbmBytes, ratio,
                    ratio <= kNetpbmSizeTarget ? "" : "  above 1.03");
    }
    std::fflush(stdout);
}

template <typename Fn>
void add(const std::string& name, Fn fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bool sizeTable = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--size_table") {
            sizeTable = true;
        }
    }
    const fs::path work = fs::temp_directory_path() / "orn-bench-export";
    fs::create_directories(work);

    // The frames every writer is timed on, and the sample volume for the size table.
    std::vector<BenchFrame> frames = {
        frame8("planet-a", pdsenc::PlanetImage(1), pdsenc::SampleLabel("PLANET_A", 40)),
        frame8("planet-b", pdsenc::PlanetImage(2), pdsenc::SampleLabel("PLANET_B", 40)),
    };
    std::vector<BenchFrame> volume;
    for (const samplegen::SampleFrame& s : samplegen::SampleVolume()) {
        volume.push_back(frame8(fs::path(s.fileName).stem().string(), s.image, s.label));
    }
    frames.push_back(volume.front());
    BenchFrame deep;
    deep.name = "planet16";
    deep.bits = 16;
    deep.samples16 = pdsenc::PlanetImage16(1);
    deep.label = joinLabel(pdsenc::SampleLabel("PLANET16", 40));
    for (BenchFrame& f : frames) {
        f.netpbmBytes = netpbmSize(f, work);
    }
    deep.netpbmBytes = netpbmSize(deep, work);

    if (sizeTable) {
        for (BenchFrame& f : volume) {
            f.netpbmBytes = netpbmSize(f, work);
        }
        std::vector<BenchFrame> all = volume;
        for (int variant = 1; variant <= 4; ++variant) {
            all.push_back(frame8("PlanetImage(" + std::to_string(variant) + ")",
                                 pdsenc::PlanetImage(std::uint64_t(variant)),
                                 pdsenc::SampleLabel("P", 40)));
            all.back().netpbmBytes = netpbmSize(all.back(), work);
        }
        all.push_back(deep);
        printSizeTable(all);
    }

    for (const BenchFrame& f : frames) {
        add("decode/" + f.name, [&f](benchmark::State& s) { decodeFrame(s, f); });
    }

    struct Level {
        pdsexport::PngDeflater deflater;
        const char* name;
        int level;
    };
    const Level levels[] = {
        {pdsexport::PngDeflater::Runs, "runs", 0},
        {pdsexport::PngDeflater::Libdeflate, "libdeflate", 1},
        {pdsexport::PngDeflater::Libdeflate, "libdeflate", 2},
        {pdsexport::PngDeflater::Libdeflate, "libdeflate", 4},
        {pdsexport::PngDeflater::Libdeflate, "libdeflate", 6},
        {pdsexport::PngDeflater::Libdeflate, "libdeflate", 9},
        {pdsexport::PngDeflater::Zlib, "zlib", 1},
        {pdsexport::PngDeflater::Zlib, "zlib", 4},
        {pdsexport::PngDeflater::Zlib, "zlib", 6},
        {pdsexport::PngDeflater::ZlibFiltered, "zlib-filtered", 1},
        {pdsexport::PngDeflater::ZlibFiltered, "zlib-filtered", 4},
        {pdsexport::PngDeflater::ZlibFiltered, "zlib-filtered", 6},
        {pdsexport::PngDeflater::ZlibHuffmanOnly, "zlib-huffman", 1},
        {pdsexport::PngDeflater::ZlibRle, "zlib-rle", 1},
    };
    struct Filter {
        pdsexport::PngFilter filter;
        const char* name;
    };
    const Filter filters[] = {
        {pdsexport::PngFilter::None, "none"},
        {pdsexport::PngFilter::Sub, "sub"},
        {pdsexport::PngFilter::Up, "up"},
        {pdsexport::PngFilter::Paeth, "paeth"},
        {pdsexport::PngFilter::Adaptive, "adaptive"},
    };
    std::vector<const BenchFrame*> gridFrames = {&frames[0], &frames[2], &deep};
    for (const BenchFrame* f : gridFrames) {
        for (const Level& l : levels) {
            for (const Filter& flt : filters) {
                const pdsexport::PngSettings settings{l.deflater, l.level, flt.filter};
                add("png-grid/" + f->name + "/" + l.name + "-" + std::to_string(l.level) + "/" +
                        flt.name,
                    [f, settings](benchmark::State& s) { writePng(s, *f, settings); });
            }
        }
        for (const int level : {1, 4, 6}) {
            add("libpng/" + f->name + "/zlib-" + std::to_string(level) + "/adaptive",
                [f, level](benchmark::State& s) { writeLibpng(s, *f, level, PNG_ALL_FILTERS); });
        }
    }
    // The run coder's two choices: block size and the shortest run coded as a match.
    for (const BenchFrame* f : gridFrames) {
        for (const std::size_t block : {8u << 10, 16u << 10, 32u << 10, 64u << 10, 1u << 24}) {
            for (const int minRun : {3, 4, 6, 8, 16}) {
                pdsexport::PngSettings settings;
                settings.runBlockBytes = block;
                settings.minRunMatch = minRun;
                add("png-runs/" + f->name + "/block-" + std::to_string(block >> 10) + "k/run-" +
                        std::to_string(minRun),
                    [f, settings](benchmark::State& s) { writePng(s, *f, settings); });
            }
        }
    }
    // TIFF: strips of several heights against tiles, our coder against libtiff's
    // deflate (libdeflate inside libtiff) at two levels, with and without the predictor.
    for (const BenchFrame* f : gridFrames) {
        struct Layout {
            const char* name;
            int rowsPerStrip;
            int tileSide;
        };
        const Layout layouts[] = {{"strip-1", 1, 0},         {"strip-8", 8, 0},
                                  {"strip-32", 32, 0},       {"strip-128", 128, 0},
                                  {"strip-all", 1 << 14, 0}, {"tile-128", 0, 128},
                                  {"tile-256", 0, 256},      {"tile-512", 0, 512}};
        struct Coder {
            const char* name;
            bool own;
            int level;
            bool predictor;
        };
        const Coder coders[] = {{"runs", true, 0, true},
                                {"runs-nopred", true, 0, false},
                                {"libtiff-1", false, 1, true},
                                {"libtiff-6", false, 6, true}};
        for (const Layout& layout : layouts) {
            for (const Coder& coder : coders) {
                pdsexport::TiffSettings settings;
                settings.rowsPerStrip = layout.rowsPerStrip;
                settings.tileSide = layout.tileSide;
                settings.ownDeflate = coder.own;
                settings.level = coder.level;
                settings.predictor = coder.predictor;
                add(std::string("tiff-grid/") + f->name + "/" + layout.name + "/" + coder.name,
                    [f, settings](benchmark::State& s) { writeTiff(s, *f, settings); });
            }
        }
    }
    // Each writer as the converter will call it, with its chosen settings.
    std::vector<const BenchFrame*> all;
    for (const BenchFrame& f : frames) {
        all.push_back(&f);
    }
    all.push_back(&deep);
    for (const BenchFrame* f : all) {
        add("png/" + f->name, [f](benchmark::State& s) { writePng(s, *f, {}); });
        add("tiff/" + f->name, [f](benchmark::State& s) { writeTiff(s, *f, {}); });
        add("fits/" + f->name, [f](benchmark::State& s) { writeFits(s, *f); });
        add("pgm/" + f->name, [f](benchmark::State& s) { writePgm(s, *f, false); });
        add("pgm-label/" + f->name, [f](benchmark::State& s) { writePgm(s, *f, true); });
    }
    // A fresh PNG encoder per file, as the viewer's single saves make one.
    add("png-fresh/" + frames.front().name, [&frames](benchmark::State& s) {
        const ExportFrame frame = frames.front().frame();
        for (auto _ : s) {
            const Bytes png = pdsexport::EncodePng(frame);
            benchmark::DoNotOptimize(png.data());
        }
    });

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nAgainst decode times (targets: png %.1f, tiff %.1f, fits %.1f):\n", kPngTarget,
                kTiffTarget, kFitsTarget);
    reporter.printRatios("png/", kPngTarget);
    reporter.printRatios("tiff/", kTiffTarget);
    reporter.printRatios("fits/", kFitsTarget);
    benchmark::Shutdown();
    fs::remove_all(work);
    return 0;
}
