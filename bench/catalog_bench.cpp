// Catalog speed and size: indexing generated volumes with the routine
// orn-index runs (without the program's start-up), and searching a catalog
// of 200,000 frames whose rows are stored directly (no files behind them).
//
// Targets:
//   index/labels       at least 2,000 files a second (files_per_s): 10,000
//                      compressed frames, labels only, all cores
//   index/thumbnails   at most 1.2 x decode/all-cores, decoding every file of
//                      the same 1,000 800 x 800 frames once on all cores with
//                      the decoder indexing uses, the table decoder
//                      (decode/all-cores-tree, the viewer's tree walk, is
//                      reported beside it)
//   search/*           at most 50 ms a query (the total and the first page of
//                      24 matches, without thumbnails), 200,000 frames, each
//                      query run once before it is timed; sort/* (the whole
//                      catalog sorted by a keyword other than the time) is
//                      reported, with no target
//   thumbnails/page    at most 30 ms to load the first page's 24 thumbnails
//                      (search/... with thumbnails less the same without)
//   catalog size       at most 2.5 GB for the 200,000 frames with thumbnails
// The ratio, the thumbnail time and the size are printed after the table.
//
// Measured (RelWithDebInfo, 2 cores shared with other engineers' work, load
// under 1), `build/bin/orn-bench-catalog --benchmark_filter='search|sort'`,
// once the first pages of dense queries were read by walking with each file
// tested for its values: everything 0.19 ms, target+filter 19.7 ms,
// time-range 2.3 ms, time-range-doy 5.6 ms, or 22.4 ms, number 4.7 ms,
// contains 41.9 ms (58.4 ms while its containment was tested on every value
// of each file rather than on the keyword's), one-frame 0.30 ms, free-word
// 0.11 ms, sorted-by-exposure 17.2 ms, target+filter+thumbnails 19.1 ms,
// sort/everything-by-target 251 ms. The thumbnails' share, a difference of two
// such figures, is within their noise (it came out at -0.6 ms).
// Then with conditions that all must hold, none a containment, counted by
// intersecting their files in file order: target+filter 5.4 ms,
// sorted-by-exposure 6.3 ms, target+filter+thumbnails 8.1 ms (thumbnails
// 2.7 ms), the others as above (contains 41.7 ms, or 20.4 ms).
// Indexing, quiet machine (load under 1.5), `build/bin/orn-bench-catalog
// --benchmark_filter='index|decode'`: index/labels 2,603 files/s;
// decode/all-cores (table decoder) 490 ms, decode/all-cores-tree 2,144 ms,
// index/thumbnails 1,017 ms: 2.08 x the table decoder's decode, 0.47 x the tree
// walk's. On two cores the catalog's writer (0.38 ms a file, the whole of the
// labels-only run) shares the cores with the decoding, so indexing with
// thumbnails cannot come within 1.2 x of a decode that has both cores to itself.
//
// The volumes and the large catalog are written into the system's temporary
// folder, or --work-dir=DIR; the large catalog is kept there and reused by
// later runs (it takes minutes to build), delete it to build it again.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "catalog.h"
#include "generatedframes.h"
#include "indexer.h"
#include "pdsframe.h"
#include "pdslabel.h"
#include "pdslayouts.h"
#include "testimages.h"
#include "testlabels.h"

namespace {

namespace fs = std::filesystem;
using namespace catalog;

constexpr int kLabelVolumeFiles = 10000;
// Label-only frames are small: their labels are what is read.
constexpr int kLabelFrameSide = 96;
constexpr int kThumbnailVolumeFiles = 1000;
constexpr int kCatalogFrames = 200000;
constexpr int kPage = 24;
constexpr double kThumbnailRatioTarget = 1.2;
constexpr double kSearchTargetMs = 50;
constexpr double kThumbnailTargetMs = 30;
constexpr double kSizeTargetBytes = 2.5e9;

const char* const kCameras[] = {"NARROW_ANGLE_CAMERA", "WIDE_ANGLE_CAMERA"};

void writeBytes(const fs::path& path, const pdsenc::Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A frame's own label lines: target, filter, camera, time, exposure, id.
std::vector<std::string> frameKeywords(int i) {
    return {
        "SPACECRAFT_NAME = " + generated::Spacecraft(i),
        std::string("TARGET_NAME = ") + generated::Target(i),
        std::string("FILTER_NAME = ") + generated::Filter(i),
        std::string("INSTRUMENT_NAME = ") + kCameras[(i / 7) % std::size(kCameras)],
        "START_TIME = " + generated::StartTime(i),
        "EXPOSURE_DURATION = " + generated::Exposure(i),
        "IMAGE_ID = \"" + generated::ImageId(i) + "\"",
        "NOTE = \"Generated frame for the catalog benchmark\"",
    };
}

// A volume of compressed frames in folders of 500, each with its own label.
fs::path writeVolume(const fs::path& dir, int count, int width, int height) {
    const fs::path done = dir / "complete";
    if (fs::exists(done)) {
        return dir;
    }
    fs::remove_all(dir);
    std::vector<pdsenc::Image> pictures;
    for (int p = 0; p < generated::kPictures; ++p) {
        pictures.push_back(pdsenc::PlanetImageSized(std::uint64_t(p), width, height));
    }
    for (int i = 0; i < count; ++i) {
        pdsenc::LabelledFramePlan plan;
        plan.image = pictures[std::size_t(i % generated::kPictures)];
        plan.keywords = frameKeywords(i);
        char name[64];
        std::snprintf(name, sizeof name, "C%04d/C%07d.IMQ", i / 500, i);
        writeBytes(dir / name, pdsenc::Serialize(pdsenc::EncodeLabelledFrame(plan)));
    }
    std::ofstream(done) << count;
    return dir;
}

QString freshCatalog(const fs::path& file) {
    for (const char* side : {"", "-wal", "-shm"}) {
        fs::remove(file.string() + side);
    }
    return QString::fromStdString(file.string());
}

void indexVolume(benchmark::State& state, const fs::path& volume, const fs::path& catalogFile,
                 bool thumbnails, int files) {
    IndexOptions options;
    options.paths = {QString::fromStdString(volume.string())};
    options.thumbnails = thumbnails;
    for (auto _ : state) {
        state.PauseTiming();
        Problem problem;
        std::unique_ptr<Catalog> catalog;
        catalog = Catalog::Open(freshCatalog(catalogFile), nullptr, &problem);
        if (!catalog) {
            state.SkipWithError(problem.text.toLocal8Bit().constData());
            break;
        }
        state.ResumeTiming();
        const IndexSummary summary = RunIndex(*catalog, options, {});
        if (summary.indexed != files) {
            state.SkipWithError("not every file indexed");
            break;
        }
    }
    state.counters["files_per_s"] =
        benchmark::Counter(double(files), benchmark::Counter::kIsIterationInvariantRate);
}

// Decodes every file once, a loader per core: what indexing with thumbnails
// cannot be faster than.
void decodeAll(benchmark::State& state, const fs::path& volume, LineDecoderKind decoder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(volume)) {
        if (entry.path().extension() == ".IMQ") {
            files.push_back(entry.path());
        }
    }
    const int jobs = std::max(1, QThread::idealThreadCount());
    for (auto _ : state) {
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < jobs; ++w) {
            workers.emplace_back([&] {
                FrameLoader loader;
                loader.decoder().setLineDecoder(decoder);
                Frame frame;
                for (std::size_t i = next++; i < files.size(); i = next++) {
                    loader.Load(files[i], frame);
                    benchmark::DoNotOptimize(frame.levels.data());
                }
            });
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
    }
    state.counters["files_per_s"] =
        benchmark::Counter(double(files.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// --- The catalog of 200,000 frames ---

// Builds the catalog (if it is not there from an earlier run) by storing rows
// directly: each frame a label of the outer-planet kind (about 45
// statements) with its own target, filter, camera, time, exposure and id, and
// one of generated::kPictures thumbnails.
bool buildLargeCatalog(const fs::path& file) {
    const fs::path done = file.string() + ".complete";
    if (fs::exists(done) && fs::exists(file)) {
        return true;
    }
    std::printf("building the catalog of %d frames in %s (kept for later runs)...\n",
                kCatalogFrames, file.string().c_str());
    std::fflush(stdout);
    Problem problem;
    auto catalog = Catalog::Open(freshCatalog(file), nullptr, &problem);
    if (!catalog) {
        std::fprintf(stderr, "%s\n", problem.text.toLocal8Bit().constData());
        return false;
    }
    const std::vector<QByteArray> thumbnails = generated::Thumbnails();
    // The template label without the keywords each frame states itself.
    std::vector<std::string> base;
    for (const std::string& line : pdsenc::OuterPlanetFrameLabel()) {
        if (line.rfind("TARGET_NAME", 0) != 0 && line.rfind("FILTER_NAME", 0) != 0 &&
            line.rfind("IMAGE_TIME", 0) != 0 && line.rfind("EXPOSURE_DURATION", 0) != 0 &&
            line.rfind("IMAGE_ID", 0) != 0 && line.rfind("SPACECRAFT_NAME", 0) != 0) {
            base.push_back(line);
        }
    }
    const bool stored = generated::StoreRows(*catalog, kCatalogFrames, [&](int i) {
        std::vector<std::string> lines = frameKeywords(i);
        lines.insert(lines.end(), base.begin(), base.end());
        FileDescription description;
        description.label = pds::ParseLabel(pdsenc::JoinRecords(lines, true));
        IndexedFile f;
        char path[128];
        std::snprintf(path, sizeof path, "/volumes/VG_%04d/DATA/C%05d/C%07d.IMQ", i / 2500, i / 500,
                      i);
        f.path = QString::fromLatin1(path);
        f.stamp = {300000, i, 0};
        f.kind = QStringLiteral("compressed");
        f.lines = 800;
        f.lineSamples = 800;
        f.sampleType = QStringLiteral("UNSIGNED_INTEGER");
        FillFromLabel(description, &f);
        f.thumbnail = thumbnails[std::size_t(i % generated::kPictures)];
        f.thumbnailWidth = kThumbSide;
        f.thumbnailHeight = kThumbSide;
        return f;
    });
    if (!stored || !catalog->markIndexed(&problem)) {
        std::fprintf(stderr, "%s\n", problem.text.toLocal8Bit().constData());
        return false;
    }
    catalog.reset();
    std::ofstream(done) << kCatalogFrames;
    return true;
}

void search(benchmark::State& state, Catalog& catalog, const QString& query, const QString& sort,
            bool thumbnails) {
    SearchRequest request;
    request.query = query;
    request.sort = sort;
    request.count = kPage;
    request.thumbnails = thumbnails;
    std::int64_t total = 0;
    for (auto _ : state) {
        SearchPage page;
        Problem problem;
        if (!catalog.search(request, &page, &problem)) {
            state.SkipWithError(problem.text.toLocal8Bit().constData());
            break;
        }
        total = page.total;
        benchmark::DoNotOptimize(page.matches.data());
    }
    state.counters["matches"] = double(total);
}

// Keeps the real time of every run, to print the targets at the end.
class TargetReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            m_seconds[run.run_name.function_name] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double seconds(const std::string& name) const {
        const auto found = m_seconds.find(name);
        return found == m_seconds.end() ? -1 : found->second;
    }

private:
    std::map<std::string, double> m_seconds;
};

const char* verdict(bool met) {
    return met ? "met" : "NOT met";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fs::path work = fs::temp_directory_path();
    const std::string workFlag = "--work-dir=";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(workFlag, 0) == 0) {
            work = arg.substr(workFlag.size());
        }
    }
    work /= "orn-bench-catalog";
    fs::create_directories(work);

    const fs::path labelVolume =
        writeVolume(work / "labels", kLabelVolumeFiles, kLabelFrameSide, kLabelFrameSide);
    const fs::path thumbVolume =
        writeVolume(work / "frames", kThumbnailVolumeFiles, pdsenc::kWidth, pdsenc::kHeight);
    const fs::path largeCatalog = work / "catalog-200k.sqlite";
    if (!buildLargeCatalog(largeCatalog)) {
        return 1;
    }

    benchmark::RegisterBenchmark("index/labels",
                                 [&](benchmark::State& s) {
                                     indexVolume(s, labelVolume, work / "index.sqlite", false,
                                                 kLabelVolumeFiles);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
    benchmark::RegisterBenchmark(
        "decode/all-cores",
        [&](benchmark::State& s) { decodeAll(s, thumbVolume, LineDecoderKind::Table); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
    benchmark::RegisterBenchmark(
        "decode/all-cores-tree",
        [&](benchmark::State& s) { decodeAll(s, thumbVolume, LineDecoderKind::Tree); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
    benchmark::RegisterBenchmark("index/thumbnails",
                                 [&](benchmark::State& s) {
                                     indexVolume(s, thumbVolume, work / "index.sqlite", true,
                                                 kThumbnailVolumeFiles);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();

    Problem problem;
    auto catalog = Catalog::Open(QString::fromStdString(largeCatalog.string()), nullptr, &problem);
    if (!catalog) {
        std::fprintf(stderr, "%s\n", problem.text.toLocal8Bit().constData());
        return 1;
    }
    struct Query {
        const char* name;
        const char* query;
        const char* sort;
    };
    const Query queries[] = {
        {"search/everything", "", ""},
        {"search/target+filter", "TARGET_NAME=JUPITER FILTER_NAME=VIOLET", ""},
        {"search/time-range", "START_TIME>=1979-06-01 START_TIME<=1979-06-30", ""},
        {"search/time-range-doy", "START_TIME>=1980-060T00:00:00 START_TIME<=1980-03-31", ""},
        {"search/or", "TARGET_NAME=IO OR TARGET_NAME=EUROPA FILTER_NAME=CLEAR", ""},
        {"search/number", "EXPOSURE_DURATION>=9.5", ""},
        {"search/contains", "INSTRUMENT_NAME~narrow TARGET_NAME=TITAN", ""},
        {"search/one-frame", "IMAGE_ID=C0123456", ""},
        {"search/free-word", "C0123456", ""},
        {"search/sorted-by-exposure", "TARGET_NAME=SATURN FILTER_NAME=BLUE", "EXPOSURE_DURATION"},
    };
    for (const Query& q : queries) {
        benchmark::RegisterBenchmark(q.name,
                                     [&, q](benchmark::State& s) {
                                         search(s, *catalog, QString::fromUtf8(q.query),
                                                QString::fromUtf8(q.sort), false);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    // Searches are timed on a catalog in use: each query runs once first, so
    // that the pages it needs are mapped (a fresh process pays for that once).
    for (const Query& q : queries) {
        SearchRequest request;
        request.query = QString::fromUtf8(q.query);
        request.sort = QString::fromUtf8(q.sort);
        request.count = kPage;
        SearchPage page;
        catalog->search(request, &page, &problem);
    }
    benchmark::RegisterBenchmark("sort/everything-by-target",
                                 [&](benchmark::State& s) {
                                     search(s, *catalog, QString(), QStringLiteral("TARGET_NAME"),
                                            false);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(
        "search/target+filter+thumbnails",
        [&](benchmark::State& s) {
            search(s, *catalog, QStringLiteral("TARGET_NAME=JUPITER FILTER_NAME=VIOLET"), QString(),
                   true);
        })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

    TargetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double labels = reporter.seconds("index/labels");
    if (labels > 0) {
        const double rate = kLabelVolumeFiles / labels;
        std::printf("index/labels: %.0f files/s (target >= 2000: %s)\n", rate,
                    verdict(rate >= 2000));
    }
    const double decode = reporter.seconds("decode/all-cores");
    const double decodeTree = reporter.seconds("decode/all-cores-tree");
    const double thumbs = reporter.seconds("index/thumbnails");
    if (decode > 0 && thumbs > 0) {
        std::printf("index/thumbnails / decode/all-cores = %.3f (target <= %.2f: %s)\n",
                    thumbs / decode, kThumbnailRatioTarget,
                    verdict(thumbs / decode <= kThumbnailRatioTarget));
    }
    if (decodeTree > 0 && thumbs > 0) {
        std::printf("index/thumbnails / decode/all-cores-tree = %.3f\n", thumbs / decodeTree);
    }
    double slowest = 0;
    for (const Query& q : queries) {
        slowest = std::max(slowest, reporter.seconds(q.name));
    }
    std::printf("slowest search: %.1f ms (target <= %.0f ms: %s)\n", slowest * 1000,
                kSearchTargetMs, verdict(slowest * 1000 <= kSearchTargetMs));
    const double with = reporter.seconds("search/target+filter+thumbnails");
    const double without = reporter.seconds("search/target+filter");
    if (with > 0 && without > 0) {
        std::printf("thumbnails of the first page: %.1f ms (target <= %.0f ms: %s)\n",
                    (with - without) * 1000, kThumbnailTargetMs,
                    verdict((with - without) * 1000 <= kThumbnailTargetMs));
    }
    catalog::CatalogStats stats;
    if (catalog->stats(&stats, &problem)) {
        std::printf("catalog of %lld frames: %lld bytes, %.2f GB (target <= 2.5 GB: %s)\n",
                    static_cast<long long>(stats.files), static_cast<long long>(stats.bytes),
                    double(stats.bytes) / 1e9, verdict(double(stats.bytes) <= kSizeTargetBytes));
    }
    benchmark::Shutdown();
    return 0;
}
