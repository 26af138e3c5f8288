// What a file manager's thumbnail of a frame costs in orn-thumbnail: the
// whole work of one run (load, shrink, PNG written through QSaveFile) and its
// parts, for an 800 x 800 compressed frame at 256 pixels.
//
// Target: thumbnail/whole/compressed-800/256 takes at most 3 ms of CPU. Only
// the lines the thumbnail samples are decoded (thumbnail/load/sampled-256,
// against thumbnail/load/compressed-800 for the whole frame); Qt's PNG
// encoder (thumbnail/png/256) and QSaveFile's flush to disk make up most of
// the rest.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QString>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "pdsframe.h"
#include "pdslayouts.h"
#include "testimages.h"
#include "thumbnailer.h"
#include "thumbnailscale.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSide = 256;

// The benchmark's frame and thumbnail, in a folder of their own.
class Files {
public:
    Files()
        : m_dir(fs::temp_directory_path() / ("orn-bench-thumbnail-" + std::to_string(::getpid()))) {
        fs::create_directories(m_dir);
        const pdsenc::Bytes bytes = pdsenc::Serialize(pdsenc::EncodeLabelledFrame(
            pdsenc::StandardFramePlan(pdsenc::PlanetImage(21), pdsenc::Sfdu::Later)));
        std::ofstream(frame(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    ~Files() {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    fs::path frame() const { return m_dir / "compressed-800.IMQ"; }
    fs::path thumbnail() const { return m_dir / "thumbnail.png"; }

private:
    fs::path m_dir;
};

const Files& files() {
    static const Files instance;
    return instance;
}

void BM_Whole(benchmark::State& state) {
    const QString input = QString::fromStdString(files().frame().string());
    const QString output = QString::fromStdString(files().thumbnail().string());
    for (auto _ : state) {
        const ThumbnailOutcome outcome = WriteThumbnail(input, output, kSide);
        if (!outcome.written) {
            state.SkipWithError("no thumbnail written");
            break;
        }
    }
}
BENCHMARK(BM_Whole)->Name("thumbnail/whole/compressed-800/256")->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
    FrameLoader loader;
    Frame frame;
    for (auto _ : state) {
        benchmark::DoNotOptimize(loader.Load(files().frame(), frame).readable());
    }
}
BENCHMARK(BM_Load)->Name("thumbnail/load/compressed-800")->Unit(benchmark::kMillisecond);

void BM_LoadSampled(benchmark::State& state) {
    FrameLoader loader;
    Frame frame;
    const RowChooser rows = [](int width, int height) { return SideRows(width, height, kSide); };
    for (auto _ : state) {
        benchmark::DoNotOptimize(loader.Load(files().frame(), frame, rows).readable());
    }
}
BENCHMARK(BM_LoadSampled)->Name("thumbnail/load/sampled-256")->Unit(benchmark::kMillisecond);

void BM_Shrink(benchmark::State& state) {
    FrameLoader loader;
    Frame frame;
    loader.Load(files().frame(), frame);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ShrinkToSide(frame, kSide).levels.data());
    }
}
BENCHMARK(BM_Shrink)->Name("thumbnail/shrink/800-to-256")->Unit(benchmark::kMicrosecond);

// The PNG alone, into memory: Qt's encoder at its default quality (-1) and
// at the quality WriteThumbnail uses (90).
void BM_Png(benchmark::State& state) {
    FrameLoader loader;
    Frame frame;
    loader.Load(files().frame(), frame);
    const Thumbnail thumb = ShrinkToSide(frame, kSide);
    QImage image(thumb.levels.data(), thumb.width, thumb.height, thumb.width,
                 QImage::Format_Grayscale8);
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG", static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(buffer.data().size());
    }
}
BENCHMARK(BM_Png)->Name("thumbnail/png/256")->Arg(-1)->Arg(90)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
