// A load that fills only the rows a thumbnail samples gives the same
// thumbnail, the same size and the same damage words as a load of every row:
// on every frame of the sample volume and on generated frames of every
// layout, size and sample format, whole and cut short.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pdsframe.h"
#include "pdslayouts.h"
#include "samplegen.h"
#include "testimages.h"

namespace {

namespace fs = std::filesystem;

struct NamedFile {
    std::string name;
    pdsenc::Bytes bytes;
};

class SampledLoad : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("orn-sampled-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    fs::path write(const std::string& name, const pdsenc::Bytes& bytes) {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // The thumbnail, frame size and words of a full load and a sampled one
    // agree; the rows sampled hold the full load's levels.
    void expectSameThumbnail(const fs::path& path) {
        const std::string where = path.filename().string();
        FrameLoader loader;
        Frame whole;
        const LoadResult full = loader.Load(path, whole);
        Frame sampled;
        const LoadResult part = loader.Load(path, sampled, ThumbnailRows);
        ASSERT_EQ(part.readable(), full.readable()) << where;
        EXPECT_EQ(part.reason(), full.reason()) << where;
        EXPECT_EQ(part.report.lines, full.report.lines) << where;
        EXPECT_EQ(part.report.truncated, full.report.truncated) << where;
        ASSERT_EQ(sampled.width, whole.width) << where;
        ASSERT_EQ(sampled.height, whole.height) << where;
        const Thumbnail a = ShrinkToThumbnail(whole);
        const Thumbnail b = ShrinkToThumbnail(sampled);
        EXPECT_EQ(b.width, a.width) << where;
        EXPECT_EQ(b.height, a.height) << where;
        EXPECT_TRUE(b.levels == a.levels) << where << ": the thumbnails differ";
        ++m_checked;
    }

    fs::path m_dir;
    int m_checked = 0;
};

// The frame cut after `fraction` of its bytes.
pdsenc::Bytes cut(const pdsenc::Bytes& bytes, double fraction) {
    return pdsenc::Bytes(bytes.begin(),
                         bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * fraction));
}

TEST_F(SampledLoad, EverySampleVolumeFrameGivesTheFullLoadsThumbnail) {
    for (const samplegen::SampleFrame& frame : samplegen::SampleVolume()) {
        expectSameThumbnail(write(frame.fileName, pdsenc::EncodeFile(frame.image, frame.label)));
    }
    // The larger frame placed by pointers, its browse copy, the 16-bit frame
    // and its detached label (read through the label).
    for (const samplegen::SampleFile& file : samplegen::SampleVolumeExtras()) {
        write(file.fileName, file.bytes);
    }
    for (const samplegen::SampleFile& file : samplegen::SampleVolumeExtras()) {
        expectSameThumbnail(m_dir / file.fileName);
    }
    EXPECT_GE(m_checked, 16);
}

TEST_F(SampledLoad, CompressedFramesOfEveryLayoutAndSize) {
    const struct {
        const char* name;
        int width;
        int height;
    } sizes[] = {{"one", 1, 1},      {"tiny", 7, 5},    {"block", 100, 100}, {"odd", 101, 99},
                 {"tall", 120, 803}, {"wide", 900, 64}, {"fixed", 800, 800}};
    for (const auto& size : sizes) {
        const pdsenc::Image image = pdsenc::PlanetImageSized(3, size.width, size.height);
        for (const pdsenc::Sfdu sfdu :
             {pdsenc::Sfdu::None, pdsenc::Sfdu::Older, pdsenc::Sfdu::Later}) {
            const pdsenc::Bytes bytes = pdsenc::Serialize(
                pdsenc::EncodeLabelledFrame(pdsenc::StandardFramePlan(image, sfdu)));
            const std::string name =
                std::string(size.name) + "-" + std::to_string(static_cast<int>(sfdu));
            expectSameThumbnail(write(name + ".IMQ", bytes));
            // Cut inside the lines: the last line is a cut record wherever it falls.
            expectSameThumbnail(write(name + "-cut.IMQ", cut(bytes, 0.77)));
            expectSameThumbnail(write(name + "-half.IMQ", cut(bytes, 0.5)));
        }
    }
    const pdsenc::Bytes mars = pdsenc::Serialize(pdsenc::EncodeLabelledFrame(
        pdsenc::MarsFramePlan(pdsenc::PlanetImageSized(4, 1204, 1056))));
    expectSameThumbnail(write("MARS.IMQ", mars));
    expectSameThumbnail(write("MARS-cut.IMQ", cut(mars, 0.61)));
    // The fixed sequence with no pointers, and images whose codes are long.
    const pdsenc::Image fixed[] = {pdsenc::NoiseImage(2), pdsenc::ExtremeImage(),
                                   pdsenc::GradientImage(), pdsenc::FlatImage(9)};
    for (int i = 0; i < 4; ++i) {
        const pdsenc::Bytes bytes = pdsenc::EncodeFile(fixed[i], pdsenc::SampleLabel("F", 12));
        expectSameThumbnail(write("FIXED" + std::to_string(i) + ".IMQ", bytes));
        expectSameThumbnail(write("FIXED" + std::to_string(i) + "-cut.IMQ", cut(bytes, 0.9)));
    }
    expectSameThumbnail(
        write("BROWSE.IMG", pdsenc::BrowseImageFile(pdsenc::PlanetImageSized(6, 300, 264))));
}

TEST_F(SampledLoad, UncompressedFramesOfEveryFormatAndSize) {
    const struct {
        int width;
        int height;
        int bits;
        bool isSigned;
        int prefix;
        int suffix;
    } plans[] = {
        {1, 1, 8, false, 0, 0},      {7, 5, 8, false, 0, 0},       {100, 100, 8, false, 3, 2},
        {101, 99, 8, false, 0, 7},   {256, 1031, 8, false, 12, 0}, {640, 480, 8, true, 0, 0},
        {333, 201, 16, false, 4, 4}, {500, 500, 16, true, 0, 0},
    };
    int n = 0;
    for (const auto& p : plans) {
        pdsenc::RawFramePlan plan;
        plan.width = p.width;
        plan.height = p.height;
        plan.bits = p.bits;
        plan.isSigned = p.isSigned;
        plan.prefixBytes = p.prefix;
        plan.suffixBytes = p.suffix;
        const std::int32_t lo = p.isSigned ? (p.bits == 8 ? -100 : -2000) : 0;
        const std::int32_t hi = p.bits == 8 ? (p.isSigned ? 120 : 255) : 30000;
        plan.values = pdsenc::PlanetValues(7, p.width, p.height, lo, hi);
        const std::string name = "RAW" + std::to_string(n++);
        const pdsenc::Bytes attached = pdsenc::AttachedRawFile(plan);
        expectSameThumbnail(write(name + ".IMG", attached));
        // Cut inside a line, and between lines.
        expectSameThumbnail(write(name + "-cut.IMG", cut(attached, 0.83)));
        plan.dataName = name + "D.IMG";
        write(plan.dataName, pdsenc::RawSamples(plan));
        const std::string label = pdsenc::DetachedLabel(plan);
        expectSameThumbnail(write(name + "D.LBL", pdsenc::Bytes(label.begin(), label.end())));
    }
}

// Only the rows sampled (and no more) are filled: the others stay black, so
// the work is really left undone.
TEST_F(SampledLoad, RowsNotSampledStayBlack) {
    const fs::path path = write(
        "FLAT.IMQ", pdsenc::EncodeFile(pdsenc::FlatImage(200), pdsenc::SampleLabel("FLAT", 12)));
    pdsenc::RawFramePlan plan;
    plan.width = 160;
    plan.height = 90;
    plan.values.assign(160 * 90, 77);
    const fs::path raw = write("FLAT.IMG", pdsenc::AttachedRawFile(plan));
    for (const fs::path& file : {path, raw}) {
        FrameLoader loader;
        Frame frame;
        ASSERT_TRUE(loader.Load(file, frame, ThumbnailRows).readable());
        const std::vector<std::uint8_t> rows = ThumbnailRows(frame.width, frame.height);
        int filled = 0;
        for (int y = 0; y < frame.height; ++y) {
            const std::uint8_t level = frame.levels[static_cast<std::size_t>(y) * frame.width];
            EXPECT_EQ(level != 0, rows[y] != 0) << file.filename() << " row " << y;
            filled += level != 0;
        }
        EXPECT_EQ(filled, (frame.height + ThumbnailBlock(frame.width, frame.height) - 1) /
                              ThumbnailBlock(frame.width, frame.height));
    }
}

}  // namespace
