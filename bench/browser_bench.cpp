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
// - BM_SearchFirstPage/<query>: in a catalog of 200,000 frames, a search from
//   the search box (Enter) to the grid's first page drawn with the stored
//   thumbnails (4 x 4 cells) takes at most 30 ms; "matches" is the total,
//   "catalog_ms" the part of it the catalog library took to answer (the
//   count, the page's matches with their files checked, the thumbnails read)
//   and "browser_ms" the rest: making and drawing the cells.
// - BM_SearchScrollPage: in the same catalog, scrolling a search of 25,000
//   matches to a page not read yet draws it within the same 30 ms.
//
// Measured (RelWithDebInfo, 2 cores shared with other engineers' builds and
// tests, so a few ms either way are noise), `QT_QPA_PLATFORM=offscreen
// build/bin/orn-bench-browser --benchmark_filter=Search`, real time (catalog's share):
//                          before            after a later page is read by id from the
//                                            search's ordered matches, and KIND= is
//                                            counted through its index
//   target                 29 ms (23)        33 ms (25)  -- unchanged path; noise
//   target_and_filter      36 ms (31)        47 ms (39)  -- unchanged path; misses 30 ms
//   one_spacecraft         51 ms (44)        58 ms (50)  -- unchanged path; misses 30 ms
//   every_frame           604 ms (596)       33 ms (26)
//   target_by_exposure    175 ms (167)      198 ms (191) -- unchanged path; misses 30 ms
//   time_range             26 ms (20)        34 ms (26)  -- unchanged path; noise
//   one_frame             1.7 ms (1.1)      1.8 ms (1.3)
//   BM_SearchScrollPage    67 ms (62)        21 ms (15)
// The first pages still over target spend their time finding every match
// through the values' index into a table (100,000 rows for one_spacecraft)
// or, sorted by a keyword, reading each match's value (25,000 look-ups).
//
// After the first page of a sort by a keyword is read by walking that
// keyword's values in order, stopping at the page (same command, same shared
// machine, load about 1.5):
//   target_by_exposure    198 ms (191)  ->  21.5 ms (16.2)
//   (the others unchanged in path: target 22.6 (16.9), target_and_filter 43.6
//   (36.5), one_spacecraft 56.8 (48.6), every_frame 34.7 (26.8), time_range
//   20.4 (15.3), one_frame 1.6 (1.0), BM_SearchScrollPage 18.7 (14.1))
//
// After a page's matches share one listing of their folder when looking for
// each one's detached label (500 entries read per match before), load about 3:
//   target 18.7 (11.7), target_and_filter 30.2 (24.0), one_spacecraft 44.4
//   (36.2), every_frame 26.2 (18.5), target_by_exposure 32.6 (24.7),
//   time_range 9.9 (7.4), one_frame 1.6 (0.8), BM_SearchScrollPage 7.9 (4.2)
//
// After a query of conditions that all must hold, one an equality, is
// counted through the values' index (each file once) and its page read by
// testing each file on the walk for its values, rather than gathering every
// match into a table first (100,000 rows for one_spacecraft), load about 2.5:
//   target 12.3 (6.3), target_and_filter 26.6 (20.7), one_spacecraft 20.8
//   (14.3), every_frame 18.8 (13.0), target_by_exposure 21.1 (15.6),
//   time_range 14.3 (8.9), one_frame 1.4 (0.9), BM_SearchScrollPage 9.9 (6.0)
// With a range or containment beside the equality tested on the file's own
// values of its keyword (load under 1): target 9.2 (4.7), target_and_filter
// 22.3 (17.7), one_spacecraft 16.2 (11.2), every_frame 17.6 (12.1),
// target_by_exposure 17.9 (12.8), time_range 12.2 (7.4), one_frame 1.3 (0.9),
// BM_SearchScrollPage 8.1 (4.5): every search within its targets.
// After conditions that all must hold, none a containment, are counted by
// intersecting their files in file order (load about 1.2):
//   target 10.8 (5.7), target_and_filter 13.8 (8.7), one_spacecraft 17.3
//   (11.9), every_frame 18.2 (12.6), target_by_exposure 18.3 (13.0),
//   time_range 12.1 (7.4), one_frame 1.3 (0.8), BM_SearchScrollPage 7.0 (3.7).
// (A range of times alone still gathers its matches: they lie together, far
// along the walk by time, and testing each file met before them for its
// values took 8 s.)
//
// The search benchmarks build their catalog once (minutes) and keep it, with
// the 200,000 empty files its rows name (in folders of 500, as volumes hold
// them, so that each match's check of its file is real), in
// $ORN_BENCH_WORK_DIR or else orn-browser-bench in the system's temporary
// folder; delete it to build it again. The searches are timed warm: the
// catalog's pages are in the system's cache after the first one.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "catalog.h"
#include "generatedframes.h"
#include "indexer.h"
#include "mainform.h"
#include "panels.h"
#include "pdsencoder.h"
#include "pdsframe.h"
#include "pdsimage.h"
#include "pdslabel.h"
#include "reginifile.h"
#include "testimages.h"
#include "thumbgrid.h"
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
    const int statusLine =
        form->controls().GridColumn->height() - form->controls().ThumbPanel->height();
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
    if (form->list().count() != kScanImages || form->columns() != 0) {
        state.SkipWithError("the directory was not listed as built");
    }
}
BENCHMARK(BM_ScanDirectory)->Unit(benchmark::kMillisecond);

void BM_RedrawNewPage(benchmark::State& state) {
    Volume volume;
    volume.addImages(kDistinctFrames * (kRedrawPages + 1));
    auto form = openBrowser(volume.images(), kFourColumnsWidth, kFourRowsHeight);
    QImage bitmap = *form->decodeBitmap();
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
        form->controls().ThumbScroll->setValue(first);  // the next 4 rows, all new
        redrawMs += ms(Clock::now() - start);

        state.PauseTiming();
        const auto decodeStart = Clock::now();
        for (int i = first; i < first + kDistinctFrames; ++i) {
            LoadPdsImage(form->list().at(i)->Path, &bitmap);
        }
        decodeMs += ms(Clock::now() - decodeStart);
        if (form->list().firstShown() != first ||
            form->list().at(first + kDistinctFrames - 1)->Thumb == nullptr) {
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
    form->controls().ThumbScroll->setValue(kDistinctFrames);
    form->controls().ThumbScroll->setValue(0);
    bool back = false;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            form->DrawThumbs();
        } else {
            form->controls().ThumbScroll->setValue(back ? 0 : kDistinctFrames);
            back = !back;
        }
    }
    for (int i = 0; i < 2 * kDistinctFrames; ++i) {
        if (form->list().at(i)->Thumb == nullptr) {
            state.SkipWithError("a thumbnail is missing");
        }
    }
}
BENCHMARK(BM_RedrawMadePage)->Arg(0)->Arg(1)->ArgName("scrolling")->Unit(benchmark::kMillisecond);

// A new page of 16 cells of 800 x 800 frames decoded on worker threads (every
// core), two pages on each time so that the page ahead decoded meanwhile
// does not help: "input_ms" is how long the scroll holds the window's thread
// (the input latency it causes), "page_ms" the time until every cell of the
// page has its picture. The other redraw benchmarks decode on the window's
// thread, as they measure that path.
void BM_PageOnWorkers(benchmark::State& state) {
    ThumbGrid::setWorkerThreads(QThread::idealThreadCount());
    Volume volume;
    volume.addImages(kDistinctFrames * (2 * kRedrawPages + 2));
    auto form = openBrowser(volume.images(), kFourColumnsWidth, kFourRowsHeight);
    const auto settle = [&form] {
        while (form->grid().decodesPending() > 0) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
    };
    settle();
    int page = 0;
    double inputMs = 0;
    double pageMs = 0;
    for (auto _ : state) {
        ++page;
        const int first = 2 * page * kDistinctFrames;
        const auto start = Clock::now();
        form->controls().ThumbScroll->setValue(first);
        inputMs = std::max(inputMs, ms(Clock::now() - start));
        const auto drawn = [&form, first] {
            for (int i = first; i < first + kDistinctFrames; ++i) {
                const TThumbImage* thumb = form->list().at(i)->Thumb;
                if (thumb == nullptr || thumb->Picture().isNull()) {
                    return false;
                }
            }
            return true;
        };
        while (!drawn()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        pageMs += ms(Clock::now() - start);
        state.PauseTiming();
        settle();
        state.ResumeTiming();
    }
    state.counters["input_ms_worst"] = inputMs;
    state.counters["page_ms"] = pageMs / std::max(1, page);
    ThumbGrid::setWorkerThreads(0);
}
BENCHMARK(BM_PageOnWorkers)->Unit(benchmark::kMillisecond)->Iterations(kRedrawPages)->UseRealTime();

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
            form->controls().ThumbScroll->setValue(first);
            QCoreApplication::processEvents();
        }
    }
    int made = 0;
    for (int i = 0; i < form->list().count(); ++i) {
        made += form->list().at(i)->Thumb != nullptr;
    }
    const auto [rss, peak] = residentMb();
    state.counters["thumbnails"] = made;
    state.counters["rss_mb"] = rss;
    state.counters["peak_mb"] = peak;
}
BENCHMARK(BM_ThumbnailMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// --- Searching a catalog of 200,000 frames ---

constexpr int kCatalogFrames = 200000;
constexpr int kFramesPerFolder = 500;

fs::path benchWorkDir() {
    const QByteArray given = qgetenv("ORN_BENCH_WORK_DIR");
    return given.isEmpty() ? fs::path(QDir::tempPath().toStdString()) / "orn-browser-bench"
                           : fs::path(given.toStdString());
}

// A frame's label: its target, filter, time, exposure and id, and the
// statements every frame of a camera volume carries.
std::string frameLabel(int i) {
    const std::string lines[] = {
        "PDS_VERSION_ID = PDS3",
        "RECORD_TYPE = VARIABLE_LENGTH",
        "SPACECRAFT_NAME = " + generated::Spacecraft(i),
        "INSTRUMENT_NAME = NARROW_ANGLE_CAMERA",
        std::string("TARGET_NAME = ") + generated::Target(i),
        std::string("FILTER_NAME = ") + generated::Filter(i),
        "START_TIME = " + generated::StartTime(i),
        "EXPOSURE_DURATION = " + generated::Exposure(i),
        "IMAGE_ID = \"" + generated::ImageId(i) + "\"",
        "OBJECT = IMAGE",
        "  LINES = 800",
        "  LINE_SAMPLES = 800",
        "  SAMPLE_BITS = 8",
        "END_OBJECT = IMAGE",
        "END",
    };
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// The catalog and the files its rows name, built once and kept: each file an
// empty file in a folder of 500, each row a label of its own and one of 16
// thumbnails, stored as its file's stamp says (so the search sees it
// unchanged).
bool buildSearchCatalog(const fs::path& work, fs::path* catalogFile) {
    *catalogFile = work / "catalog-200k.sqlite";
    const fs::path done = work / "complete";
    if (fs::exists(done) && fs::exists(*catalogFile)) {
        return true;
    }
    std::printf("building a catalog of %d frames in %s (kept for later runs)...\n", kCatalogFrames,
                work.string().c_str());
    std::fflush(stdout);
    fs::remove_all(work);
    fs::create_directories(work);
    catalog::Problem problem;
    auto catalog =
        catalog::Catalog::Open(QString::fromStdString(catalogFile->string()), nullptr, &problem);
    if (!catalog) {
        std::fprintf(stderr, "%s\n", problem.text.toLocal8Bit().constData());
        return false;
    }
    const std::vector<QByteArray> thumbnails = generated::Thumbnails();
    const bool stored = generated::StoreRows(*catalog, kCatalogFrames, [&](int i) {
        char name[96];
        std::snprintf(name, sizeof name, "volumes/VG_%04d/DATA/C%05d/C%07d.IMQ", i / 2500,
                      i / kFramesPerFolder, i);
        const fs::path file = work / name;
        if (i % kFramesPerFolder == 0) {
            fs::create_directories(file.parent_path());
        }
        std::ofstream{file};
        catalog::IndexedFile f;
        f.path = QString::fromStdString(file.string());
        f.stamp = *catalog::StampOf(f.path);
        f.kind = QStringLiteral("compressed");
        f.lines = 800;
        f.lineSamples = 800;
        f.sampleType = QStringLiteral("UNSIGNED_INTEGER");
        FileDescription description;
        description.label = pds::ParseLabel(frameLabel(i));
        catalog::FillFromLabel(description, &f);
        f.thumbnail = thumbnails[std::size_t(i % generated::kPictures)];
        f.thumbnailWidth = kThumbSide;
        f.thumbnailHeight = kThumbSide;
        return f;
    });
    if (!stored) {
        return false;
    }
    if (!catalog->markIndexed(&problem)) {
        return false;
    }
    std::ofstream(done) << kCatalogFrames;
    return true;
}

// The browser on an empty folder, searching the large catalog: the grid's
// panel at 4 columns by 4 rows.
std::unique_ptr<TOrvanelPreview> openSearchBrowser(benchmark::State& state, QTemporaryDir& empty) {
    fs::path catalogFile;
    if (!buildSearchCatalog(benchWorkDir(), &catalogFile)) {
        state.SkipWithError("the catalog could not be built");
        return nullptr;
    }
    qputenv("ORN_CATALOG", QByteArray::fromStdString(catalogFile.string()));
    return openBrowser(fs::path(empty.path().toStdString()), kFourColumnsWidth, kFourRowsHeight);
}

void BM_SearchFirstPage(benchmark::State& state, const char* query, const char* sort) {
    QTemporaryDir empty;
    auto form = openSearchBrowser(state, empty);
    if (!form) {
        return;
    }
    form->controls().SortBy->setCurrentText(QLatin1String(sort));
    form->controls().SearchBox->setText(QLatin1String(query));
    double totalMs = 0;
    double catalogMs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        form->searchCatalog();  // as Enter in the search box does
        const double took = ms(Clock::now() - start);
        state.PauseTiming();
        totalMs += took;
        catalogMs += form->list().search() ? form->list().search()->ReadMs() : 0;
        const int shown = std::min(form->list().count(), kDistinctFrames);
        if (!form->list().searching() || form->list().drawnCount() != shown || shown == 0 ||
            form->list().at(shown - 1)->Thumb == nullptr ||
            form->list().at(0)->Thumb->Picture().isNull()) {
            state.SkipWithError(("the first page was not drawn: " +
                                 form->controls().SearchMessage->text().toStdString())
                                    .c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.counters["matches"] = form->list().count();
    const double n = std::max<double>(1, double(state.iterations()));
    state.counters["catalog_ms"] = catalogMs / n;
    state.counters["browser_ms"] = (totalMs - catalogMs) / n;
}
BENCHMARK_CAPTURE(BM_SearchFirstPage, target, "TARGET_NAME=JUPITER", "START_TIME")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchFirstPage, target_and_filter, "TARGET_NAME=IO FILTER_NAME=VIOLET",
                  "START_TIME")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchFirstPage, one_spacecraft, "SPACECRAFT_NAME=VOYAGER_1", "START_TIME")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchFirstPage, every_frame, "KIND=compressed", "START_TIME")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchFirstPage, target_by_exposure, "TARGET_NAME=JUPITER",
                  "EXPOSURE_DURATION")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchFirstPage, time_range, "START_TIME>=1980-01-01 START_TIME<=1980-01-31",
                  "START_TIME")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchFirstPage, one_frame, "C0123456", "START_TIME")
    ->Unit(benchmark::kMillisecond);

void BM_SearchScrollPage(benchmark::State& state) {
    QTemporaryDir empty;
    auto form = openSearchBrowser(state, empty);
    if (!form) {
        return;
    }
    form->controls().SearchBox->setText(QStringLiteral("TARGET_NAME=JUPITER"));
    form->searchCatalog();
    int page = 0;
    double totalMs = 0;
    double catalogMs = 0;
    for (auto _ : state) {
        // A page of four rows not read yet, further down each time.
        const int first = (++page * 97 % 1500) * kDistinctFrames;
        const double before = form->list().search()->ReadMs();
        const auto start = Clock::now();
        form->controls().ThumbScroll->setValue(first);
        const double took = ms(Clock::now() - start);
        state.PauseTiming();
        totalMs += took;
        catalogMs += form->list().search()->ReadMs() - before;
        if (form->list().firstShown() != first || form->list().at(first)->Thumb == nullptr) {
            state.SkipWithError("the page was not drawn");
            break;
        }
        // Read afresh next time: the search made again.
        form->searchCatalog();
        state.ResumeTiming();
    }
    state.counters["matches"] = form->list().count();
    const double n = std::max<double>(1, double(state.iterations()));
    state.counters["catalog_ms"] = catalogMs / n;
    state.counters["browser_ms"] = (totalMs - catalogMs) / n;
}
BENCHMARK(BM_SearchScrollPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The redraw benchmarks time the decode on the window's thread;
    // BM_PageOnWorkers turns the workers on for itself.
    ThumbGrid::setWorkerThreads(0);
    return RunWidgetBenchmarks(argc, argv);
}
