// What a file is, as its label tells: which kind of frame it holds (or why it
// is not read), how large the frame is, how its samples are stored and where
// each part lies. No Qt here.
//
// The kinds of file read:
//
//   compressed    variable-length records: label records up to "END", then the
//                 histograms, the engineering record, the line records (first
//                 pixel + Huffman-coded differences). The label's pointers and
//                 image keywords place the records and size the frame; a label
//                 that states nothing gives the fixed sequence and 800 x 800.
//   uncompressed  a label at the start of the file (attached) or in a .LBL file
//                 beside it (detached), then lines of 8- or 16-bit integer
//                 samples, signed or not, either byte order, each line possibly
//                 framed by prefix and suffix bytes. Fixed-length, stream and
//                 undefined record files; the label's ^IMAGE says where line 1
//                 starts (a record number counts RECORD_BYTES). Of several
//                 bands, in any of the three orders, band 1 is read. A VICAR
//                 label at the start of a file with no PDS label beside it
//                 describes it the same way.
//
// Everything else is refused with a reason in plain words that quotes the
// label where the label is the reason: another compression, floating-point
// or 32-bit samples, a frame larger than kMaxFrameSide on a side, a label
// that places no image, an .IMG file without any label.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "compressedlayout.h"
#include "folderlisting.h"
#include "pdslabel.h"
#include "pdsreader.h"

enum class FileKind {
    Compressed,    // read by the record reader and the line decoder
    Uncompressed,  // samples read as they are stored
    Refused,       // recognised, not read: `reason` says why
    Unreadable,    // cannot be opened: `reason` says why
};

enum class LabelPlace {
    None,      // no label found
    Records,   // the label records of a compressed file
    Attached,  // text at the start of the file
    Vicar,     // a VICAR label at the start of the file
    Detached,  // a label file of its own
};

// How one sample is stored.
struct SampleFormat {
    int bits = 8;           // 8 or 16
    bool isSigned = false;  // two's complement
    bool bigEndian = true;  // byte order of 16-bit samples
    int bytes() const { return bits / 8; }
};

// Where a pointer of the label places an object.
struct ObjectPlace {
    std::string name;            // IMAGE, ENCODING_HISTOGRAM, ...
    std::filesystem::path file;  // the file that holds it
    std::int64_t location = 0;   // 1-based record or byte number, as the label states it
    bool inBytes = false;
    std::int64_t byteOffset = -1;  // 0-based byte where it starts, where that is known
};

struct FileDescription {
    FileKind kind = FileKind::Unreadable;
    std::string reason;  // why the file is refused or cannot be read; "" otherwise

    std::filesystem::path path;  // the file described
    LabelPlace labelPlace = LabelPlace::None;
    std::filesystem::path labelFile;  // the file the label came from
    std::filesystem::path dataFile;   // the file the samples come from
    std::string labelText;            // the label as shown: the label records joined by CR LF,
                                      // or the text of an attached or detached label up to END
    pds::PdsLabel label;

    std::string recordType;  // RECORD_TYPE, upper case, "" when not stated
    std::int64_t recordBytes = 0;
    std::int64_t fileRecords = 0;
    std::int64_t labelRecords = 0;

    int lines = 0;           // frame height
    int samples = 0;         // frame width
    std::string sampleType;  // SAMPLE_TYPE as stated, upper case
    SampleFormat sample;
    int prefixBytes = 0;               // bytes before each line's samples
    int suffixBytes = 0;               // bytes after them
    int bands = 1;                     // bands stored; the first is read
    int sampleStep = 1;                // samples apart of one band: the bands, when each
                                       // sample holds every band's value in turn
    int sampleBits = 0;                // SAMPLE_BITS of samples ORN does not read
    std::string encoding;              // ENCODING_TYPE as stated, "" when not stated
    bool byPointers = false;           // compressed: records placed by the label's pointers
    std::int64_t imageOffset = 0;      // uncompressed: 0-based byte of line 1 in dataFile
    std::vector<ObjectPlace> objects;  // every pointer of the label, in label order
    std::vector<std::string> notes;    // what the label says that could not be used
};

// The reasons given for a file of no bytes, and for one that holds no label
// text and from whose records no picture decodes.
inline constexpr char kEmptyFileReason[] = "empty file";
inline constexpr char kNotAnImageReason[] = "not a PDS image";

// Describes the file at `path` from its label alone; no pixel is read. The
// decoder is used to read label records (one per thread).
FileDescription DescribeFile(const std::filesystem::path& path, PdsDecoder& decoder);

// Words for the kinds, as --info and the catalog print them.
const char* FileKindName(FileKind kind);

// The description as lines of text ("kind: ...", "frame: ...", "objects:"
// and one line per object, the reason or notes), each ended by a line feed.
std::string DescriptionText(const FileDescription& description);
