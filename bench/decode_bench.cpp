// Decoder speed: decodes built-in realistic frames, and any .imq/.ibg files
// named on the command line after the benchmark flags, from memory, so that the
// figure is the decoder's alone. Reading each file into memory is timed beside
// it for comparison. The counter "per_bit" is the time per input bit of line
// data (line records without their first pixel).
//
// decode/<name> uses the viewer's tree walk (about 2.0 ns per bit); batch/<name>
// the table line decoder of the batch paths, its per-file table building
// included. Target for batch/ on the realistic frames (planet-a, planet-b and
// real or sample-volume files): at most 0.4 ns per input bit.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdsencoder.h"
#include "pdsreader.h"
#include "testimages.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Bits of line data in a file: walks its records as the decoder does.
double lineDataBits(const Bytes& file) {
    PdsDecoder walker;
    MemorySource source(file.data(), file.size());
    std::uint8_t buffer[kRecordBufferSize];
    for (;;) {
        const auto length = walker.read_record(source, buffer);
        if ((length == 3 && std::string(reinterpret_cast<char*>(buffer), 3) == "END") ||
            length <= 0) {
            break;
        }
    }
    constexpr int kRecordsBeforeLines = 6;  // 2 image histogram, 3 code table, 1 engineering
    for (int i = 0; i < kRecordsBeforeLines; ++i) {
        walker.read_record(source, buffer);
    }
    double bits = 0;
    for (int row = 0; row < kImageHeight; ++row) {
        const auto length = walker.read_record(source, buffer);
        if (length <= 0) {
            break;
        }
        bits += 8.0 * (length - 1);
    }
    return bits;
}

void decodeFromMemory(benchmark::State& state, const Bytes& file, LineDecoderKind kind) {
    PdsDecoder decoder;
    decoder.setLineDecoder(kind);
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(kImageWidth) * kImageHeight);
    const RowTarget target{frame.data(), kImageWidth, kImageHeight, kImageWidth};
    for (auto _ : state) {
        MemorySource source(file.data(), file.size());
        decoder.decode(source, target);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    const double bits = lineDataBits(file);
    state.counters["per_bit"] = benchmark::Counter(
        bits, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bits_per_pixel"] = bits / (double(kImageWidth) * kImageHeight);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

void readIntoMemory(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        Bytes bytes = readWhole(path);
        benchmark::DoNotOptimize(bytes.data());
    }
}

void registerFile(const std::string& name, const std::string& path) {
    const Bytes file = readWhole(path);
    benchmark::RegisterBenchmark(("decode/" + name).c_str(), [file](benchmark::State& s) {
        decodeFromMemory(s, file, LineDecoderKind::Tree);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("batch/" + name).c_str(), [file](benchmark::State& s) {
        decodeFromMemory(s, file, LineDecoderKind::Table);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("read/" + name).c_str(), [path](benchmark::State& s) {
        readIntoMemory(s, path);
    })->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);

    // Built-in frames, written to a temporary folder so that reading them can be timed too.
    const auto dir = std::filesystem::temp_directory_path() / "orn-bench-decode";
    std::filesystem::create_directories(dir);
    struct BuiltIn {
        const char* name;
        pdsenc::Image image;
    };
    const BuiltIn builtIns[] = {
        {"planet-a", pdsenc::PlanetImage(1)},
        {"planet-b", pdsenc::PlanetImage(2)},
        {"gradient", pdsenc::GradientImage()},
        {"noise", pdsenc::NoiseImage(3)},
    };
    for (const BuiltIn& b : builtIns) {
        const auto path = (dir / (std::string(b.name) + ".imq")).string();
        const Bytes bytes = pdsenc::EncodeFile(b.image, pdsenc::SampleLabel(b.name, 40));
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        registerFile(b.name, path);
    }
    for (int i = 1; i < argc; ++i) {
        registerFile(std::filesystem::path(argv[i]).filename().string(), argv[i]);
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(dir);
    return 0;
}

// ---------------------------------------------------------------------------
// Label reader. The converter and the indexer read a label for every file they
// touch. Targets: a typical 40-line label well under 50 us; the 60-record
// label of the larger frames likewise; a label of megabytes read at tens of
// megabytes a second or more (the reader's work is linear in the text).
#include "pdslabel.h"
#include "testlabels.h"

namespace {

void parseLabel(benchmark::State& state, const std::string& text) {
    std::size_t statements = 0;
    for (auto _ : state) {
        const pds::PdsLabel label = pds::ParseLabel(text);
        statements = label.statements.size();
        benchmark::DoNotOptimize(statements);
    }
    state.counters["statements"] = static_cast<double>(statements);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

std::string largeLabel() {
    constexpr int kObjects = 20000;
    std::string text = pdsenc::JoinRecords(pdsenc::MarsFrameLabel(), false);
    for (int i = 0; i < kObjects; ++i) {
        text += "OBJECT = COLUMN\r\n  NAME = \"COLUMN " + std::to_string(i) +
                "\"\r\n  START_BYTE = " + std::to_string(i * 4 + 1) +
                "\r\n  DATA_TYPE = LSB_INTEGER\r\n  BYTES = 4\r\n  SCALING_FACTOR = 1.5E-03\r\n"
                "  RANGE = (0, 4095) <DN>\r\n  DESCRIPTION = \"A column of the table,\r\n"
                "    described over two lines\"\r\nEND_OBJECT = COLUMN\r\n";
    }
    return text + "END\r\n";
}

const bool kLabelBenchmarks = [] {
    struct Text {
        const char* name;
        std::string text;
    };
    for (Text& t : std::vector<Text>{
             {"label/outer-planet-40-lines",
              pdsenc::JoinRecords(pdsenc::OuterPlanetFrameLabel(), true)},
             {"label/mars-60-records", pdsenc::JoinRecords(pdsenc::MarsFrameLabel(), true)},
             {"label/browse-attached", pdsenc::BrowseImageLabel()},
             {"label/detached", pdsenc::DetachedImageLabel()},
             {"label/large", largeLabel()}}) {
        benchmark::RegisterBenchmark(t.name, [text = std::move(t.text)](benchmark::State& s) {
            parseLabel(s, text);
        })->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
