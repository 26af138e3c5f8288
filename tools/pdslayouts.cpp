// Files in the layouts data volumes hold.
#include "pdslayouts.h"

#include <algorithm>
#include <stdexcept>

#include "testimages.h"

namespace pdsenc {
namespace {

// Builds complete test files and labels in several layouts: compressed frames with a keyword
// label, raw frames with an attached or detached label, a browse image, and a file that names some
// other encoding. For compressed frames a plan function fills a LabelledFramePlan, and
// EncodeLabelledFrame turns it into FileParts that Serialize can write. Raw frames go from a
// RawFramePlan through RawSamples, with lineStride giving the record size to both label and data.
// In each layout that points into its own file, pointers are record numbers counted from 1, so
// label size, padding and data order have to agree.
constexpr char kOlderSfdu[] = "NJPL1I00PDS1.......... = SFDU_LABEL";
constexpr char kLaterSfdu[] = "CCSD3ZF0000100000001NJPL3IF0PDS200000001 = SFDU_LABEL";
constexpr char kVersion[] = "PDS_VERSION_ID = PDS3";
constexpr char kCrLf[] = "\r\n";
constexpr std::uint8_t kPrefixFill = 0xEE;
constexpr std::uint8_t kSuffixFill = 0xDD;
constexpr std::uint8_t kEngineeringFill = 0x5A;
constexpr std::uint8_t kLineHeaderFill = 0x3C;

// The Mars orbiter frame.
constexpr int kMarsLines = 1056;
// Also serves as the record size in MarsFramePlan, so changing it changes RECORD_BYTES in the
// label too.
constexpr int kMarsSamples = 1204;
constexpr int kMarsLabelRecords = 60;
constexpr int kMarsEngineeringBytes = 152;
constexpr int kMarsLineHeaderBytes = 24;

// The browse image.
constexpr int kBrowseRecordBytes = 300;
constexpr int kBrowseLabelRecords = 7;
// Counted from 1. Label records 1 to 7 and histogram records 8 to 11 come before it, so this
// number, the label size and the histogram padding must change together.
constexpr int kBrowseImageRecord = 12;
constexpr int kBrowseLines = 264;
constexpr int kBrowseSamples = 300;

std::string sfduLine(Sfdu sfdu) {
    switch (sfdu) {
        case Sfdu::Older:
            return kOlderSfdu;
        case Sfdu::Later:
            return kLaterSfdu;
        case Sfdu::None:
            break;
    }
    // Without an SFDU line the label opens with the version keyword instead, so there is a first
    // line in either case.
    return kVersion;
}

std::string assign(const std::string& keyword, long long value) {
    return keyword + " = " + std::to_string(value);
}

// A type given in the plan wins, even if it contradicts the other fields. At 8 bits the byte order
// has no effect on the data, so `bigEndian` is ignored there.
std::string defaultSampleType(const RawFramePlan& plan) {
    if (!plan.sampleType.empty()) {
        return plan.sampleType;
    }
    if (plan.bits == 8) {
        return plan.isSigned ? "MSB_INTEGER" : "UNSIGNED_INTEGER";
    }
    const std::string order = plan.bigEndian ? "MSB_" : "LSB_";
    return order + (plan.isSigned ? "INTEGER" : "UNSIGNED_INTEGER");
}

// Bytes per line, used as RECORD_BYTES. 100 samples of 16 bits with a prefix of 4 and a suffix of
// 2 give 206. It matches what RawSamples writes for 8 and 16 bits only, as that function knows
// just one-byte and two-byte samples.
int lineStride(const RawFramePlan& plan) {
    return plan.prefixBytes + plan.width * plan.bits / 8 + plan.suffixBytes;
}

std::vector<std::string> imageObject(const RawFramePlan& plan) {
    return {
        "OBJECT = IMAGE",
        "  " + assign("LINES", plan.height),
        "  " + assign("LINE_SAMPLES", plan.width),
        "  SAMPLE_TYPE = " + defaultSampleType(plan),
        "  " + assign("SAMPLE_BITS", plan.bits),
        "  " + assign("LINE_PREFIX_BYTES", plan.prefixBytes),
        "  " + assign("LINE_SUFFIX_BYTES", plan.suffixBytes),
        "END_OBJECT = IMAGE",
    };
}

}  // namespace

// Adds the END line itself, so callers pass the label without it. This is for labels stored as
// plain text; EncodeLabelledFrame instead makes each line a record and leaves END to Serialize.
std::string LabelText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + kCrLf;
    }
    text += std::string("END") + kCrLf;
    return text;
}

// Accepts an image of any size and leaves the record layout at the plan's defaults.
LabelledFramePlan StandardFramePlan(const Image& image, Sfdu sfdu) {
    LabelledFramePlan plan;
    plan.image = image;
    plan.sfdu = sfdu;
    plan.keywords = {
        "SPACECRAFT_NAME = \"WANDERLIGHT 7\"",  "TARGET_NAME = \"BANDED GIANT\"",
        "IMAGE_TIME = 2291-03-17T04:12:09.330", "FILTER_NAME = \"CLEAR\"",
        "EXPOSURE_DURATION = 0.4800 <SECOND>",
    };
    return plan;
}

LabelledFramePlan MarsFramePlan(const Image& image) {
    if (image.width != kMarsSamples || image.height != kMarsLines) {
        throw std::invalid_argument("the Mars orbiter frame is 1204 x 1056");
    }
    LabelledFramePlan plan;
    plan.image = image;
    plan.sfdu = Sfdu::Later;
    plan.recordBytes = kMarsSamples;
    plan.labelRecords = kMarsLabelRecords;
    plan.imageHistogramRecords = 1;
    // 1204 + 840 is 2044, the full 511 values of 4 bytes; a smaller total would cut the table
    // short.
    plan.encodingRecordSizes = {1204, 840};
    plan.engineeringBytes = kMarsEngineeringBytes;
    plan.lineHeaderBytes = kMarsLineHeaderBytes;
    plan.keywords = {
        "SPACECRAFT_NAME = \"RUSTWING 2\"",     "TARGET_NAME = \"RED PLANET\"",
        "IMAGE_TIME = 2288-07-02T11:40:00.000", "FILTER_NAME = \"MINUS BLUE\"",
        "EXPOSURE_DURATION = 1.440 <SECONDS>",
    };
    return plan;
}

// Takes the coded lines from EncodeImage, then replaces the parts whose record layout the plan
// controls. The label is built last, since its pointers depend on how many records those parts
// have.
FileParts EncodeLabelledFrame(const LabelledFramePlan& plan, std::vector<std::string>* labelOut) {
    FileParts parts = EncodeImage(plan.image, {});
    // Joins the two 512-byte halves into one record of 1024 bytes. With any other count in the
    // plan the two records stay as they are.
    if (plan.imageHistogramRecords == 1) {
        Bytes one = parts.imageHistogram[0];
        one.insert(one.end(), parts.imageHistogram[1].begin(), parts.imageHistogram[1].end());
        parts.imageHistogram = {one};
    }
    // Counted again from the same image, so the table equals the one EncodeImage built its codes
    // from. Only the cut into records differs.
    const Frequencies frequencies = DifferenceFrequencies(plan.image);
    parts.encodingHistogram = HistogramRecords(frequencies, plan.encodingRecordSizes);
    parts.engineering = Bytes(static_cast<std::size_t>(plan.engineeringBytes), kEngineeringFill);
    if (plan.lineHeaderBytes > 0) {
        // One header record per image line; the image pointer below counts on that.
        parts.lineHeaders.assign(
            static_cast<std::size_t>(plan.image.height),
            Bytes(static_cast<std::size_t>(plan.lineHeaderBytes), kLineHeaderFill));
    }

    // The label's own length fixes every record number after it: build it
    // once to count its lines, then again with the numbers.
    const bool lineHeaders = plan.lineHeaderBytes > 0;
    // Record numbers and counts for the label, all zero in the first build, where only the number
    // of lines matters.
    struct Numbers {
        int fileRecords = 0, labelRecords = 0, imageHistogram = 0, encoding = 0, engineering = 0,
            lineHeaderTable = 0, image = 0;
    };
    // The number of lines must not depend on the values in `n`, or the count from the first build
    // would be wrong for the second. Only `lineHeaders` and the plan's keywords change it.
    const auto build = [&](const Numbers& n) {
        std::vector<std::string> label = {
            sfduLine(plan.sfdu),
            "RECORD_TYPE = VARIABLE_LENGTH",
            assign("RECORD_BYTES", plan.recordBytes),
            assign("FILE_RECORDS", n.fileRecords),
            assign("LABEL_RECORDS", n.labelRecords),
            assign("^IMAGE_HISTOGRAM", n.imageHistogram),
            assign("^ENCODING_HISTOGRAM", n.encoding),
            assign("^ENGINEERING_TABLE", n.engineering),
        };
        if (lineHeaders) {
            label.push_back(assign("^LINE_HEADER_TABLE", n.lineHeaderTable));
        }
        label.push_back(assign("^IMAGE", n.image));
        label.insert(label.end(), plan.keywords.begin(), plan.keywords.end());
        const std::vector<std::string> objects = {
            "OBJECT = IMAGE_HISTOGRAM",      "  ITEMS = 256",
            "  ITEM_TYPE = VAX_INTEGER",     "END_OBJECT = IMAGE_HISTOGRAM",
            "OBJECT = ENCODING_HISTOGRAM",   "  ITEMS = 511",
            "  ITEM_TYPE = VAX_INTEGER",     "END_OBJECT = ENCODING_HISTOGRAM",
            "OBJECT = ENGINEERING_TABLE",    "  " + assign("ROW_BYTES", plan.engineeringBytes),
            "  ^STRUCTURE = \"ENGTAB.FMT\"", "END_OBJECT = ENGINEERING_TABLE",
        };
        label.insert(label.end(), objects.begin(), objects.end());
        if (lineHeaders) {
            const std::vector<std::string> table = {
                "OBJECT = LINE_HEADER_TABLE", "  " + assign("ROWS", plan.image.height),
                "  " + assign("ROW_BYTES", plan.lineHeaderBytes), "END_OBJECT = LINE_HEADER_TABLE"};
            label.insert(label.end(), table.begin(), table.end());
        }
        const std::vector<std::string> image = {
            "OBJECT = IMAGE",
            "  " + assign("LINES", plan.image.height),
            "  " + assign("LINE_SAMPLES", plan.image.width),
            "  SAMPLE_TYPE = UNSIGNED_INTEGER",
            "  SAMPLE_BITS = 8",
            "  SAMPLE_BIT_MASK = 2#11111110#",
            "  ENCODING_TYPE = HUFFMAN_FIRST_DIFFERENCE",
            "END_OBJECT = IMAGE",
        };
        label.insert(label.end(), image.begin(), image.end());
        return label;
    };
    Numbers n;
    // Each label line is a record of its own, and one more is added for the END record.
    const int endRecord = static_cast<int>(build(n).size()) + 1;
    // The planned size is a minimum: a label that needs more records gets them, and the pointers
    // after it move along.
    n.labelRecords = std::max(plan.labelRecords, endRecord);
    n.imageHistogram = n.labelRecords + 1;
    n.encoding = n.imageHistogram + static_cast<int>(parts.imageHistogram.size());
    n.engineering = n.encoding + static_cast<int>(parts.encodingHistogram.size());
    n.lineHeaderTable = n.engineering + 1;
    // For the Mars frame the label has 39 lines, so END is record 40 and padding fills up to 60.
    // The histograms start at 61 and 62, the engineering table is 64, the line headers start at 65
    // and the image at 65 + 1056 = 1121, which makes 2176 records in the file.
    n.image = lineHeaders ? n.lineHeaderTable + plan.image.height : n.engineering + 1;
    n.fileRecords = n.image + plan.image.height - 1;
    const std::vector<std::string> label = build(n);
    parts.label = label;
    // Fills the gap between END and the planned label size with one-space records, so that the
    // first histogram lands on its number.
    parts.labelPadding.assign(static_cast<std::size_t>(n.labelRecords - endRecord), Bytes{' '});
    if (labelOut != nullptr) {
        *labelOut = label;
    }
    return parts;
}

// Scales a generated scene to the range from `lo` to `hi`. Width and height must not be zero,
// because the first and last values are written without a check.
std::vector<std::int32_t> PlanetValues(std::uint64_t variant, int width, int height,
                                       std::int32_t lo, std::int32_t hi) {
    const Image scene = PlanetImageSized(variant, width, height);
    std::vector<std::int32_t> values(scene.pixels.size());
    // Widened before subtracting, as hi - lo may not fit in 32 bits.
    const double span = static_cast<double>(hi) - lo;
    Random rng(variant ^ 0x5bd1e995u);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Fine steps between the scene's levels, so that 16-bit values use their range.
        const double v = lo + (scene.pixels[i] + rng.uniform()) / 256.0 * span;
        values[i] = static_cast<std::int32_t>(
            std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
    }
    // Forces both ends of the range to occur in the frame, whatever the scene holds. In a frame of
    // one sample `hi` wins.
    values.front() = lo;
    values.back() = hi;
    return values;
}

Bytes RawSamples(const RawFramePlan& plan) {
    // Compared as a product in size_t, so a large frame does not overflow int. The loops below
    // index `values` without further checks.
    if (plan.values.size() != static_cast<std::size_t>(plan.width) * plan.height) {
        throw std::invalid_argument("values do not fill the frame");
    }
    Bytes out;
    out.reserve(static_cast<std::size_t>(lineStride(plan)) * plan.height);
    for (int y = 0; y < plan.height; ++y) {
        out.insert(out.end(), static_cast<std::size_t>(plan.prefixBytes), kPrefixFill);
        for (int x = 0; x < plan.width; ++x) {
            // The unsigned conversion keeps the two's complement bits: -2 becomes FF FE in
            // big-endian order, FE FF in little-endian and FE at 8 bits. Higher bits are dropped
            // without an error, so values have to fit the sample size.
            const auto v = static_cast<std::uint32_t>(
                plan.values[static_cast<std::size_t>(y) * plan.width + x]);
            if (plan.bits == 8) {
                out.push_back(static_cast<std::uint8_t>(v));
            } else if (plan.bigEndian) {
                out.push_back(static_cast<std::uint8_t>(v >> 8));
                out.push_back(static_cast<std::uint8_t>(v));
            } else {
                out.push_back(static_cast<std::uint8_t>(v));
                out.push_back(static_cast<std::uint8_t>(v >> 8));
            }
        }
        out.insert(out.end(), static_cast<std::size_t>(plan.suffixBytes), kSuffixFill);
    }
    return out;
}

// The label describes a separate data file that holds only the lines, as RawSamples writes them.
// So FILE_RECORDS is the height alone, and the image starts at record 1 of the file named by
// `dataName`.
std::string DetachedLabel(const RawFramePlan& plan) {
    std::vector<std::string> label = {
        kVersion,
        "RECORD_TYPE = FIXED_LENGTH",
        assign("RECORD_BYTES", lineStride(plan)),
        assign("FILE_RECORDS", plan.height),
        "^IMAGE = (\"" + plan.dataName + "\", 1)",
    };
    label.insert(label.end(), plan.keywords.begin(), plan.keywords.end());
    const std::vector<std::string> image = imageObject(plan);
    label.insert(label.end(), image.begin(), image.end());
    return LabelText(label);
}

// Label and image share one record size, the line stride, which must be positive because it is
// used as a divisor.
Bytes AttachedRawFile(const RawFramePlan& plan) {
    const int recordBytes = lineStride(plan);
    // The label's length decides how many records it takes; two tries settle it.
    int labelRecords = 1;
    std::string text;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::vector<std::string> label = {
            kVersion,
            "RECORD_TYPE = FIXED_LENGTH",
            assign("RECORD_BYTES", recordBytes),
            assign("FILE_RECORDS", labelRecords + plan.height),
            assign("LABEL_RECORDS", labelRecords),
            assign("^IMAGE", labelRecords + 1),
        };
        label.insert(label.end(), plan.keywords.begin(), plan.keywords.end());
        const std::vector<std::string> image = imageObject(plan);
        label.insert(label.end(), image.begin(), image.end());
        text = LabelText(label);
        // Rounds up to whole records: 430 bytes of label at a stride of 206 take 3. The next round
        // writes that number into the label, which may lengthen the text by a digit, so the size
        // is checked again.
        const int needed = static_cast<int>((text.size() + recordBytes - 1) / recordBytes);
        if (needed == labelRecords) {
            break;
        }
        labelRecords = needed;
    }
    // Spaces after END fill the last label record, so the first line starts exactly at record
    // labelRecords + 1, where ^IMAGE points.
    text.resize(static_cast<std::size_t>(labelRecords) * recordBytes, ' ');
    Bytes out(text.begin(), text.end());
    const Bytes samples = RawSamples(plan);
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

Bytes BrowseImageFile(const Image& image) {
    if (image.width != kBrowseSamples || image.height != kBrowseLines) {
        throw std::invalid_argument("the browse image is 300 x 264");
    }
    const std::vector<std::string> label = {
        kLaterSfdu,
        "RECORD_TYPE = FIXED_LENGTH",
        assign("RECORD_BYTES", kBrowseRecordBytes),
        assign("FILE_RECORDS", kBrowseImageRecord - 1 + kBrowseLines),
        assign("LABEL_RECORDS", kBrowseLabelRecords),
        assign("^IMAGE_HISTOGRAM", kBrowseLabelRecords + 1),
        assign("^IMAGE", kBrowseImageRecord),
        "TARGET_NAME = \"RED PLANET\"",
        "NOTE = \"Browse copy: a median-subsampled copy of the full frame\"",
        "OBJECT = IMAGE_HISTOGRAM",
        "  ITEMS = 256",
        "  ITEM_TYPE = VAX_INTEGER",
        "END_OBJECT = IMAGE_HISTOGRAM",
        "OBJECT = IMAGE",
        "  " + assign("LINES", kBrowseLines),
        "  " + assign("LINE_SAMPLES", kBrowseSamples),
        "  SAMPLE_TYPE = UNSIGNED_INTEGER",
        "  SAMPLE_BITS = 8",
        "END_OBJECT = IMAGE",
    };
    std::string text = LabelText(label);
    // Pads the label to 2100 bytes. A longer text would be cut here, END included, so lines added
    // to the label have to fit.
    text.resize(static_cast<std::size_t>(kBrowseLabelRecords) * kBrowseRecordBytes, ' ');
    Bytes out(text.begin(), text.end());
    // Records 8 to 11: the image histogram, 256 values of 4 bytes, padded.
    Bytes histogram(
        static_cast<std::size_t>(kBrowseImageRecord - 1 - kBrowseLabelRecords) * kBrowseRecordBytes,
        0);
    for (std::uint8_t p : image.pixels) {
        const std::size_t at = static_cast<std::size_t>(p) * 4;
        // Counts directly in the little-endian bytes: level 5 has its counter at bytes 20 to 23.
        // The top byte is cast first because a byte of 128 or more shifted left by 24 does not fit
        // in int. The counters take 1024 of the 1200 bytes, and the rest stays zero.
        std::uint32_t v = histogram[at] | histogram[at + 1] << 8 | histogram[at + 2] << 16 |
                          static_cast<std::uint32_t>(histogram[at + 3]) << 24;
        ++v;
        for (int b = 0; b < 4; ++b) {
            histogram[at + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(v >> (8 * b));
        }
    }
    out.insert(out.end(), histogram.begin(), histogram.end());
    out.insert(out.end(), image.pixels.begin(), image.pixels.end());
    return out;
}

// Only the label names the encoding; the data is random bytes that follow no format. This suits
// checks of how a reader treats the ENCODING_TYPE keyword, not of decoding.
Bytes OtherCompressionFile(const std::string& encoding) {
    const std::vector<std::string> label = {
        kVersion,
        "RECORD_TYPE = FIXED_LENGTH",
        "RECORD_BYTES = 512",
        "FILE_RECORDS = 40",
        "LABEL_RECORDS = 2",
        "^IMAGE = 3",
        "OBJECT = IMAGE",
        "  LINES = 480",
        "  LINE_SAMPLES = 512",
        "  SAMPLE_BITS = 8",
        "  ENCODING_TYPE = \"" + encoding + "\"",
        "END_OBJECT = IMAGE",
    };
    std::string text = LabelText(label);
    // Two records of 512 bytes, matching LABEL_RECORDS. A very long `encoding` would push the end
    // of the label past this cut.
    text.resize(1024, ' ');
    Bytes out(text.begin(), text.end());
    // The fixed seed does not depend on `encoding`, so files for different names get the same
    // data.
    Random rng(0xC0FFEE);
    // 40 records in the file less 2 for the label leave 38 of 512 bytes.
    for (int i = 0; i < 38 * 512; ++i) {
        out.push_back(static_cast<std::uint8_t>(rng.next() >> 56));
    }
    return out;
}

}  // namespace pdsenc
