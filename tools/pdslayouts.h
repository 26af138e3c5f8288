// Files in the layouts data volumes hold, for tests, benchmarks and the
// sample volume: compressed frames whose labels place their records by
// pointers (the outer-planet frame with or without an SFDU first line, the
// Mars orbiter frame with its line header table), uncompressed browse images
// in fixed-length records, uncompressed frames with attached or detached
// labels (8 and 16 bits, signed or not, either byte order, line prefix and
// suffix bytes), and lookalikes in another compression. The labels are of our
// own invention, with the keywords the volumes document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdsencoder.h"

namespace pdsenc {

// The first label line of a compressed frame.
enum class Sfdu {
    None,   // PDS_VERSION_ID = PDS3
    Older,  // NJPL1I00PDS1.......... = SFDU_LABEL
    Later,  // CCSD3ZF0000100000001NJPL3IF0PDS200000001 = SFDU_LABEL
};

// A compressed frame whose label states its layout.
struct LabelledFramePlan {
    Image image;
    Sfdu sfdu = Sfdu::None;
    std::vector<std::string> keywords;  // more label lines, after the file keywords
    int recordBytes = 836;              // RECORD_BYTES as the label states it
    int labelRecords = 0;               // records the label takes up (0: as many as it needs)
    int imageHistogramRecords = 2;      // 1 or 2
    std::vector<int> encodingRecordSizes = {836, 836, 372};  // must add up to 2044
    int engineeringBytes = 364;
    int lineHeaderBytes = 0;  // > 0: a line header table, one record of this size a line
};

// The standard outer-planet frame: 800 x 800, the records in the fixed
// sequence, each placed by a pointer.
LabelledFramePlan StandardFramePlan(const Image& image, Sfdu sfdu = Sfdu::None);
// The Mars orbiter frame: 1056 lines of 1204 samples, a 60-record label, one
// image histogram record, two encoding histogram records (1204 + 840 bytes),
// a 152-byte engineering record and a line header table before the image.
LabelledFramePlan MarsFramePlan(const Image& image);

// The file's parts, and its label lines (without "END") as written.
FileParts EncodeLabelledFrame(const LabelledFramePlan& plan,
                              std::vector<std::string>* label = nullptr);

// An uncompressed frame.
struct RawFramePlan {
    int width = 0;
    int height = 0;
    int bits = 8;  // 8 or 16
    bool isSigned = false;
    bool bigEndian = true;
    int prefixBytes = 0;                 // filled with 0xEE: must never show
    int suffixBytes = 0;                 // filled with 0xDD
    std::vector<std::int32_t> values;    // width x height stored values, line 1 first
    std::string dataName = "FRAME.IMG";  // the data file's name, as the detached label writes it
    std::vector<std::string> keywords;   // more label lines, at the top level
    std::string sampleType;              // SAMPLE_TYPE to state; "" = what the format above says
};

// Stored values of a synthetic frame: the planet scene spread over the given
// range (for 16-bit frames, e.g. 0..4095 or -2000..30000).
std::vector<std::int32_t> PlanetValues(std::uint64_t variant, int width, int height,
                                       std::int32_t lo, std::int32_t hi);

// The samples of the frame as stored, each line framed by its prefix and suffix.
Bytes RawSamples(const RawFramePlan& plan);

// A detached label (text, lines ended by CR LF) naming plan.dataName, whose
// data file is RawSamples(plan) from its first byte.
std::string DetachedLabel(const RawFramePlan& plan);

// One file: an attached label padded to whole fixed-length records, then
// the samples from the record that ^IMAGE names.
Bytes AttachedRawFile(const RawFramePlan& plan);

// The browse image of the Mars volumes: 300-byte fixed-length records, a
// 7-record label, the image (264 x 300, 8-bit) from record 12.
Bytes BrowseImageFile(const Image& image);

// A file that looks alike: a label at byte 0 naming another compression
// (ENCODING_TYPE = `encoding`), then bytes that are not this format's records.
Bytes OtherCompressionFile(const std::string& encoding);

// Label lines joined by CR LF, "END" last, as labels are written.
std::string LabelText(const std::vector<std::string>& lines);

}  // namespace pdsenc
