// Real products written by other projects, where the folder of them sits
// beside the project (it is never part of it): what ORN reads, at what size,
// and, where GDAL is installed and reads the file right, the same values of
// band 1 as GDAL gives. Skipped where the folder is not there.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pdsframe.h"

namespace {

namespace fs = std::filesystem;

// The folder: ORN_REALDATA when set, else ../shared/realdata from the project.
fs::path realData() {
    const char* set = std::getenv("ORN_REALDATA");
    return fs::path(set != nullptr && *set != '\0' ? set : ORN_REALDATA_DIR);
}

// Band 1 summed three ways, so that a value moved, changed or missed shows.
struct Sums {
    long long count = 0;
    long long sum = 0;
    long long weighted = 0;  // each value times (its index mod 9973) + 1
    bool operator==(const Sums& o) const {
        return count == o.count && sum == o.sum && weighted == o.weighted;
    }
};

Sums sumsOf(const Frame& frame) {
    Sums s;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const long long v = frame.value(x, y);
            s.sum += v;
            s.weighted += v * (s.count % 9973 + 1);
            ++s.count;
        }
    }
    return s;
}

bool gdalInstalled() {
    return std::system("python3 -c 'from osgeo import gdal' >/dev/null 2>&1") == 0;
}

// The same sums of band 1 as GDAL reads it; false when GDAL cannot open it.
bool gdalSums(const fs::path& file, Sums* out) {
    const std::string command =
        "python3 -c \"import sys\nfrom osgeo import gdal\nd = gdal.Open(sys.argv[1])\n"
        "a = d.GetRasterBand(1).ReadAsArray().astype('int64').ravel().tolist()\n"
        "print(len(a), sum(a), sum(v * (i % 9973 + 1) for i, v in enumerate(a)))\" '" +
        file.string() + "' 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return false;
    }
    const int read = std::fscanf(pipe, "%lld %lld %lld", &out->count, &out->sum, &out->weighted);
    pclose(pipe);
    return read == 3;
}

struct ReadCase {
    const char* path;  // under the folder of real products
    int samples;
    int lines;
    int bits;
    bool gdalRight;  // GDAL reads it as its PDS label says
    const char* damage = "";
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.path;
}

class RealProducts : public testing::TestWithParam<ReadCase> {};

TEST_P(RealProducts, ReadAtTheirSizeWithGdalsValues) {
    const ReadCase& c = GetParam();
    const fs::path file = realData() / c.path;
    if (!fs::exists(file)) {
        GTEST_SKIP() << "no " << file;
    }
    FrameLoader loader;
    Frame frame;
    const LoadResult result = loader.Load(file, frame);
    ASSERT_EQ(result.description.kind, FileKind::Uncompressed)
        << result.reason() << "\n"
        << DescriptionText(result.description);
    EXPECT_EQ(result.damage, c.damage);
    EXPECT_EQ(frame.width, c.samples);
    EXPECT_EQ(frame.height, c.lines);
    EXPECT_EQ(frame.bits, c.bits);
    if (!c.gdalRight || !gdalInstalled()) {
        return;
    }
    Sums expected;
    ASSERT_TRUE(gdalSums(file, &expected)) << "GDAL did not read " << file;
    const Sums got = sumsOf(frame);
    EXPECT_TRUE(got == expected) << "ORN " << got.count << " " << got.sum << " " << got.weighted
                                 << ", GDAL " << expected.count << " " << expected.sum << " "
                                 << expected.weighted;
}

INSTANTIATE_TEST_SUITE_P(
    Read, RealProducts,
    testing::Values(
        // Cassini ISS: a VICAR header in the data file, the PDS label beside it
        // (GDAL reads the VICAR header, which gives the uncropped size).
        ReadCase{"isis3/ciss2isis/N1472853667_1.cropped.img", 1024, 10, 8, false},
        ReadCase{"isis3/ciss2isis/N1472853667_1.cropped.lbl", 1024, 10, 8, false},
        ReadCase{"isis3/ciss2isis/W1472855646_5.cropped.img", 1024, 10, 16, false},
        ReadCase{"isis3/hrsc2isis/default/h0279_0000_re2_cropped.img", 1288, 5, 16, true},
        ReadCase{"isis3/hrsc2isis/phobos/h7926_0009_s22_cropped.img", 5184, 5, 16, true},
        ReadCase{"isis3/hrsc2isis/projection/h6541_0000_ir4_cropped.img", 1708, 1, 8, true},
        ReadCase{"isis3/hrsc2isis/srcImage/h2862_0006_sr2_cropped.img", 1008, 5, 16, true},
        // Kaguya TC: unquoted file names in the pointer.
        ReadCase{"isis3/kaguyatc2isis/TC1S2B0_01_00811N526E0443_mini.lbl", 1744, 3, 16, true},
        ReadCase{"isis3/kaguyatc2isis/TC1S2B0_01_05186N225E0040_mini.img", 3208, 3, 16, false},
        // LRO NAC: 8-bit samples typed LSB_INTEGER, read unsigned as GDAL reads them.
        ReadCase{"isis3/lronac/nacl.img", 5064, 10, 8, true},
        ReadCase{"isis3/lronac/nacr.img", 5064, 10, 8, true},
        ReadCase{"isis3/marci2isis/P07_003640_2331_MA_00N288W_cropped.IMG", 1024, 100, 8, false},
        ReadCase{"planetaryimage/FLB_431397159EDR_F0141262FHAZ00323M1.IMG", 1024, 1024, 16, true},
        ReadCase{"planetaryimage/pds3_1band.IMG", 10, 10, 16, true},
        ReadCase{"planetaryimage/pds3_3bands.IMG", 10, 10, 16, true},
        // Cut short: 712 bytes of the 840 its label counts (GDAL reads zeros).
        ReadCase{"pvl/pds3_1band_pvlhist.IMG", 10, 10, 16, false,
                 "only 4 of 10 lines; 1 line yielding fewer than 10 pixels (the first is line 4); "
                 "the file ends inside a record"}),
    [](const testing::TestParamInfo<ReadCase>& info) {
        std::string name = fs::path(info.param.path).stem().string();
        for (char& ch : name) {
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name + "_" + std::to_string(info.index);
    });

struct RefusedCase {
    const char* path;
    const char* reason;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.path;
}

class RealRefusals : public testing::TestWithParam<RefusedCase> {};

TEST_P(RealRefusals, SayWhatTheyAre) {
    const RefusedCase& c = GetParam();
    const fs::path file = realData() / c.path;
    if (!fs::exists(file)) {
        GTEST_SKIP() << "no " << file;
    }
    FrameLoader loader;
    const FileDescription d = loader.Describe(file);
    EXPECT_EQ(d.kind, FileKind::Refused);
    EXPECT_EQ(d.reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Refused, RealRefusals,
    testing::Values(RefusedCase{"isis3/thm2isis/V00821003RDR_cropped.QUB",
                                "a spectral cube (SPECTRAL_QUBE), which ORN does not read"},
                    RefusedCase{
                        "isis3/near/msi2isis/m0157063318f4_2p_iof_gbl.lbl",
                        "the image's data file \"M0157063318F4_2P_IOF_GBL.FIT\" is missing"}),
    [](const testing::TestParamInfo<RefusedCase>& info) {
        return "case" + std::to_string(info.index);
    });

}  // namespace
