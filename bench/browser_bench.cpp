// Browser speed and memory, on Qt's offscreen platform unless another is
// chosen. Targets:
//
// - BM_ScanDirectory: a directory of 10,000 files, 300 of them images, is
//   listed within 50 ms (the grid has no column here, so nothing is decoded).
// - BM_RedrawNewPage: a redraw that makes a page of 16 new thumbnails costs at
//   most 1.15 times the 16 decodes alone; the counter "ratio" is that factor,
//   "decode_ms" the 16 decodes and "redraw_ms" the redraw.
// - BM_RedrawMadePage: a redraw in which every visible entry already has its
//   thumbnail (a resize, scrolling back) takes at most 5 ms.
// - BM_ThumbnailMemory: after 2,000 thumbnails have been made by paging
//   through a directory, the whole process stays under 150 MB resident; the
//   counters are the resident and peak sizes in MB ("rss_mb", "peak_mb").
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenuBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "mainform.h"
#include "panels.h"
#include "pdsencoder.h"
#include "pdsimage.h"
#include "reginifile.h"
#include "testimages.h"
#include "thumbimage.h"
#include "widgetbench.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kScanFiles = 10000;
constexpr int kScanImages = 300;
constexpr int kDistinctFrames = 16;  // a page: 4 columns by 4 rows
constexpr int kMemoryThumbnails = 2000;
constexpr int kPanel2AndSplitter = 193 + 2;
constexpr int kFourColumnsWidth = 4 * 116 + 16;
constexpr int kFourRowsHeight = 4 * 116;  // the fifth row would start at 464
constexpr int kNoColumnWidth = 100;       // the scroll bar left of 116
constexpr int kRedrawPages = 24;          // pages of new thumbnails for the redraw benchmark

void writeFile(const fs::path& path, const pdsenc::Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Realistic frames, one file each, that image names in a directory link to:
// every listed name is a full decode, without gigabytes on disk.
class Volume {
public:
    Volume() {
        for (int i = 0; i < kDistinctFrames; ++i) {
            const fs::path frame = root() / ("frame" + std::to_string(i) + ".dat");
            writeFile(frame, pdsenc::EncodeFile(pdsenc::PlanetImage(static_cast<std::uint64_t>(i)),
                                                pdsenc::SampleLabel("F" + std::to_string(i), 40)));
            FFrames.push_back(frame);
        }
        fs::create_directory(root() / "images");
    }
    fs::path root() const { return fs::path(FDir.path().toStdString()); }
    fs::path images() const { return root() / "images"; }
    // Adds count image names to images(), linked to the frames in turn.
    void addImages(int count) {
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG%05d.IMQ", FCount);
            fs::create_symlink(FFrames[static_cast<std::size_t>(FCount % kDistinctFrames)],
                               images() / name);
            ++FCount;
        }
    }

private:
    QTemporaryDir FDir;
    std::vector<fs::path> FFrames;
    int FCount = 0;
};

// A browser window shown on the screen, in dir, with the grid's panel at
// width x height.
std::unique_ptr<TOrvanelPreview> openBrowser(const fs::path& dir, int width, int height) {
    QDir::setCurrent(QString::fromStdString(dir.string()));
    auto form = std::make_unique<TOrvanelPreview>();
    while (!form->windowHandle()->isExposed()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // The status line under the grid is added to the window's height.
    const int statusLine = form->GridColumn->height() - form->ThumbPanel->height();
    form->resize(kPanel2AndSplitter + width, height + statusLine + form->menuBar()->height());
    return form;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_ScanDirectory(benchmark::State& state) {
    QTemporaryDir dir;
    const fs::path root(dir.path().toStdString());
    for (int i = 0; i < kScanFiles; ++i) {
        constexpr int kStride = kScanFiles / kScanImages;
        const char* ext = i % kStride == 0 && i / kStride < kScanImages ? ".imq" : ".dat";
        std::ofstream(root / ("file" + std::to_string(i) + ext));
    }
    auto form = openBrowser(root, kNoColumnWidth, kFourRowsHeight);
    for (auto _ : state) {
        form->ScanDirectory();
    }
    if (form->ThumbCount() != kScanImages || form->Columns() != 0) {
        state.SkipWithError("the directory was not listed as built");
    }
}
BENCHMARK(BM_ScanDirectory)->Unit(benchmark::kMillisecond);

void BM_RedrawNewPage(benchmark::State& state) {
    Volume volume;
    volume.addImages(kDistinctFrames * (kRedrawPages + 1));
    auto form = openBrowser(volume.images(), kFourColumnsWidth, kFourRowsHeight);
    QImage bitmap = *form->DecodeBitmap();
    int page = 0;
    double redrawMs = 0;
    double decodeMs = 0;
    for (auto _ : state) {
        if (++page > kRedrawPages) {
            state.SkipWithError("out of pages");
            break;
        }
        const int first = page * kDistinctFrames;
        const auto start = Clock::now();
        form->ThumbScroll->setValue(first);  // the next 4 rows, all new
        redrawMs += ms(Clock::now() - start);

        state.PauseTiming();
        const auto decodeStart = Clock::now();
        for (int i = first; i < first + kDistinctFrames; ++i) {
            LoadPdsImage(form->ThumbAt(i)->Path, &bitmap);
        }
        decodeMs += ms(Clock::now() - decodeStart);
        if (form->FirstThumb() != first ||
            form->ThumbAt(first + kDistinctFrames - 1)->Thumb == nullptr) {
            state.SkipWithError("the page was not drawn");
        }
        state.ResumeTiming();
    }
    state.counters["redraw_ms"] = redrawMs / page;
    state.counters["decode_ms"] = decodeMs / page;
    state.counters["ratio"] = redrawMs / decodeMs;
}
BENCHMARK(BM_RedrawNewPage)->Unit(benchmark::kMillisecond)->Iterations(kRedrawPages);

void BM_RedrawMadePage(benchmark::State& state) {
    Volume volume;
    volume.addImages(kDistinctFrames * 2);
    auto form = openBrowser(volume.images(), kFourColumnsWidth, kFourRowsHeight);
    // Both pages made once; from here every redraw only moves and repaints.
    form->ThumbScroll->setValue(kDistinctFrames);
    form->ThumbScroll->setValue(0);
    bool back = false;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            form->DrawThumbs();
        } else {
            form->ThumbScroll->setValue(back ? 0 : kDistinctFrames);
            back = !back;
        }
    }
    for (int i = 0; i < 2 * kDistinctFrames; ++i) {
        if (form->ThumbAt(i)->Thumb == nullptr) {
            state.SkipWithError("a thumbnail is missing");
        }
    }
}
BENCHMARK(BM_RedrawMadePage)->Arg(0)->Arg(1)->ArgName("scrolling")->Unit(benchmark::kMillisecond);

// Resident and peak size of this process in MB, from /proc (0 elsewhere).
std::pair<double, double> residentMb() {
    std::ifstream status("/proc/self/status");
    double rss = 0;
    double peak = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            rss = std::stod(line.substr(6)) / 1024;
        } else if (line.rfind("VmHWM:", 0) == 0) {
            peak = std::stod(line.substr(6)) / 1024;
        }
    }
    return {rss, peak};
}

void BM_ThumbnailMemory(benchmark::State& state) {
    Volume volume;
    volume.addImages(kMemoryThumbnails);
    auto form = openBrowser(volume.images(), kFourColumnsWidth, kFourRowsHeight);
    for (auto _ : state) {
        for (int first = 0; first < kMemoryThumbnails; first += kDistinctFrames) {
            form->ThumbScroll->setValue(first);
            QCoreApplication::processEvents();
        }
    }
    int made = 0;
    for (int i = 0; i < form->ThumbCount(); ++i) {
        made += form->ThumbAt(i)->Thumb != nullptr;
    }
    const auto [rss, peak] = residentMb();
    state.counters["thumbnails"] = made;
    state.counters["rss_mb"] = rss;
    state.counters["peak_mb"] = peak;
}
BENCHMARK(BM_ThumbnailMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
