// Describing a file from its label: its kind, its frame and where its parts lie.
#include "pdsfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "asciitext.h"
#include "damage.h"
#include "labelfacts.h"

namespace {

using pds::FrameSize;
using pds::frameSizeOf;
using pds::imageKeyword;
using pds::integerOf;
using pds::LabelPointer;
using pds::LabelStatement;
using pds::otherEncodingReason;
using pds::PdsLabel;
using pds::pointerNamed;
using pds::pointersOf;
using pds::statedText;
using pds::valueWords;

// How much of a file is looked at to tell its kind (most labels fit in it),
// how much more is read for a label that does not end there, and the most
// text read as a label (an attached label is followed by binary data; a
// detached one may be long, but not this long).
constexpr std::size_t kHeadBytes = 16 * 1024;
constexpr std::size_t kLongLabelBytes = 256 * 1024;
constexpr std::size_t kMaxLabelBytes = 4 * 1024 * 1024;
// The first record of a compressed file is a line of label text.
constexpr int kMaxFirstRecord = kRecordRoom;

std::string extensionOf(const std::filesystem::path& path) {
    return asciiUpperCopy(path.extension().string());
}

// ---- reading files ------------------------------------------------------

// Why a path cannot be read, in words; "" when it can be opened.
std::string openFailure(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        return "no such file";
    }
    if (!std::filesystem::is_regular_file(status)) {
        return "not a regular file";
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return std::strerror(errno);
    }
    std::fclose(f);
    return {};
}

// Up to `limit` bytes from the start of a regular file.
std::string readHead(const std::filesystem::path& path, std::size_t limit) {
    std::string bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return bytes;
    }
    bytes.resize(limit);
    const std::size_t got = std::fread(bytes.data(), 1, limit, f);
    std::fclose(f);
    bytes.resize(got);
    return bytes;
}

class HeadSource final : public ByteSource {
public:
    explicit HeadSource(const std::filesystem::path& path)
        : file_(std::fopen(path.c_str(), "rb")) {}
    ~HeadSource() override {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    HeadSource(const HeadSource&) = delete;
    HeadSource& operator=(const HeadSource&) = delete;
    std::size_t read(std::uint8_t* dst, std::size_t n) override {
        return file_ == nullptr ? 0 : std::fread(dst, 1, n, file_);
    }

private:
    std::FILE* file_;
};

bool isTextByte(unsigned char c) {
    return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\r' || c == '\n';
}

// Whether text opens as a label statement: a keyword, then "=".
bool startsLikeStatement(const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n && (p[i] == ' ' || p[i] == '\t')) {
        ++i;
    }
    const std::size_t keywordStart = i;
    while (i < n &&
           (std::isalnum(p[i]) || p[i] == '_' || p[i] == '^' || p[i] == ':' || p[i] == '.')) {
        ++i;
    }
    if (i == keywordStart || !(std::isalpha(p[keywordStart]) || p[keywordStart] == '^')) {
        return false;
    }
    while (i < n && (p[i] == ' ' || p[i] == '\t')) {
        ++i;
    }
    return i < n && p[i] == '=';
}

// A compressed file starts with a record of label text: a small length, then
// text that reads as a statement.
bool startsWithLabelRecord(const std::string& head) {
    if (head.size() < 3) {
        return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    const int length = p[0] | p[1] << 8;
    if (length < 1 || length > kMaxFirstRecord) {
        return false;
    }
    const std::size_t available = std::min<std::size_t>(length, head.size() - 2);
    for (std::size_t i = 0; i < available; ++i) {
        if (!isTextByte(p[2 + i])) {
            return false;
        }
    }
    return startsLikeStatement(p + 2, available);
}

// An attached label starts at byte 0 with a statement on a line of text.
bool startsWithLabelText(const std::string& head) {
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    const std::size_t lineEnd = std::min(head.find('\n'), std::min<std::size_t>(head.size(), 1024));
    if (lineEnd < 2) {
        return false;
    }
    for (std::size_t i = 0; i < lineEnd; ++i) {
        if (!isTextByte(p[i])) {
            return false;
        }
    }
    return startsLikeStatement(p, lineEnd);
}

// The label text of a file that starts with one (`head`, its first
// kHeadBytes): read on until END, within limits.
std::string attachedLabelText(const std::filesystem::path& path, std::string head,
                              pds::PdsLabel* label) {
    *label = pds::ParseLabel(head);
    std::size_t asked = kHeadBytes;
    for (const std::size_t more : {kLongLabelBytes, kMaxLabelBytes}) {
        if (label->endFound || head.size() < asked) {
            break;  // ended, or the file itself ended within what was read
        }
        head = readHead(path, more);
        asked = more;
        *label = pds::ParseLabel(head);
    }
    head.resize(std::min(head.size(), label->endOffset));
    return head;
}

// ---- the uncompressed layout ---------------------------------------------

struct SampleTypeRule {
    const char* contains;
    bool isSigned;
    bool bigEndian;
};

// Checked in order: the first name part found decides.
constexpr SampleTypeRule kSampleTypes[] = {
    {"LSB_UNSIGNED", false, false},    {"VAX_UNSIGNED", false, false},
    {"PC_UNSIGNED", false, false},     {"MSB_UNSIGNED", false, true},
    {"SUN_UNSIGNED", false, true},     {"MAC_UNSIGNED", false, true},
    {"UNSIGNED_INTEGER", false, true}, {"LSB_INTEGER", true, false},
    {"VAX_INTEGER", true, false},      {"PC_INTEGER", true, false},
    {"MSB_INTEGER", true, true},       {"SUN_INTEGER", true, true},
    {"MAC_INTEGER", true, true},       {"INTEGER", true, true},
};

bool sampleFormatOf(const std::string& type, int bits, SampleFormat* format) {
    for (const SampleTypeRule& rule : kSampleTypes) {
        if (type.find(rule.contains) != std::string::npos) {
            format->bits = bits;
            format->isSigned = rule.isSigned;
            format->bigEndian = rule.bigEndian;
            return true;
        }
    }
    return false;
}

// Fills the uncompressed frame's layout from the label; sets the refusal
// reason when the label describes something ORN does not read.
void describeUncompressed(FileDescription& d, const std::vector<LabelPointer>& pointers) {
    const PdsLabel& label = d.label;
    const pds::ImageEncoding encoding = pds::imageEncodingOf(label);
    d.encoding = encoding.name;
    if (!encoding.note.empty()) {
        d.notes.push_back(encoding.note);
    }
    if (encoding.kind == pds::EncodingKind::Huffman || encoding.kind == pds::EncodingKind::Other) {
        d.kind = FileKind::Refused;
        d.reason = otherEncodingReason(*encoding.statement);
        return;
    }
    if (label.findIn("IMAGE", "LINES") == nullptr && pointerNamed(pointers, "IMAGE") == nullptr) {
        d.kind = FileKind::Refused;
        d.reason = "the label describes no image";
        return;
    }
    std::string refusal;
    const FrameSize size = frameSizeOf(label, &refusal, &d.notes);
    if (!refusal.empty() || !size.stated) {
        d.kind = FileKind::Refused;
        d.reason = refusal.empty() ? "the label does not give the image's LINES and LINE_SAMPLES"
                                   : refusal;
        return;
    }
    d.lines = size.lines;
    d.samples = size.samples;

    std::int64_t bits = 8;
    if (const LabelStatement* s = imageKeyword(label, "SAMPLE_BITS")) {
        if (!integerOf(s, &bits)) {
            d.kind = FileKind::Refused;
            d.reason = statedText(*s) + " is not a number of bits";
            return;
        }
    }
    const LabelStatement* typeAt = imageKeyword(label, "SAMPLE_TYPE");
    d.sampleType = typeAt != nullptr ? asciiUpperCopy(valueWords(typeAt->value)) : std::string();
    const bool real = d.sampleType.find("REAL") != std::string::npos ||
                      d.sampleType.find("FLOAT") != std::string::npos ||
                      d.sampleType.find("COMPLEX") != std::string::npos;
    if (real || (bits != 8 && bits != 16)) {
        d.kind = FileKind::Refused;
        d.reason = "samples are " +
                   (d.sampleType.empty() ? std::string("integers") : "\"" + d.sampleType + "\"") +
                   " of " + std::to_string(bits) + " bits, which ORN does not read";
        return;
    }
    if (d.sampleType.empty()) {
        if (bits != 8) {
            d.kind = FileKind::Refused;
            d.reason = "the label gives 16-bit samples without their SAMPLE_TYPE";
            return;
        }
        d.sampleType = "UNSIGNED_INTEGER";
    }
    if (!sampleFormatOf(d.sampleType, static_cast<int>(bits), &d.sample)) {
        d.kind = FileKind::Refused;
        d.reason = "samples are \"" + d.sampleType + "\", which ORN does not read";
        return;
    }

    std::int64_t value = 0;
    for (auto [keyword, field] : {std::pair{"LINE_PREFIX_BYTES", &d.prefixBytes},
                                  std::pair{"LINE_SUFFIX_BYTES", &d.suffixBytes}}) {
        if (const LabelStatement* s = imageKeyword(label, keyword)) {
            if (integerOf(s, &value) && value >= 0 && value <= kLongRecordRoom * 32) {
                *field = static_cast<int>(value);
            } else {
                d.kind = FileKind::Refused;
                d.reason = statedText(*s) + " cannot be used";
                return;
            }
        }
    }
    if (const LabelStatement* s = imageKeyword(label, "BANDS")) {
        if (integerOf(s, &value) && value > 1) {
            const LabelStatement* storage = imageKeyword(label, "BAND_STORAGE_TYPE");
            const std::string how =
                storage != nullptr ? asciiUpperCopy(valueWords(storage->value)) : "";
            if (how != "BAND_SEQUENTIAL") {
                d.kind = FileKind::Refused;
                d.reason = std::to_string(value) + " bands stored " +
                           (how.empty() ? std::string("without BAND_STORAGE_TYPE") : "as " + how) +
                           ", which ORN does not read";
                return;
            }
            d.bands = static_cast<int>(value);
            d.notes.push_back("shows band 1 of " + std::to_string(value));
        }
    }

    // Where line 1 starts.
    const LabelPointer* image = pointerNamed(pointers, "IMAGE");
    const bool variable = d.recordType == "VARIABLE_LENGTH";
    if (image != nullptr && image->target.valid) {
        if (image->target.inBytes) {
            d.imageOffset = image->target.location - 1;
        } else if (!image->target.file.empty() && image->target.location == 1) {
            d.imageOffset = 0;
        } else if (variable) {
            d.kind = FileKind::Refused;
            d.reason = "the label counts variable-length records, which cannot place the image";
            return;
        } else if (d.recordBytes > 0) {
            d.imageOffset = (image->target.location - 1) * d.recordBytes;
        } else {
            d.kind = FileKind::Refused;
            d.reason = "^IMAGE counts records, but the label gives no RECORD_BYTES";
            return;
        }
    } else if (image != nullptr) {
        d.kind = FileKind::Refused;
        d.reason = "^IMAGE = " + label.find("^IMAGE")->value.raw + " cannot be read as a place";
        return;
    } else if (d.labelPlace == LabelPlace::Attached && d.labelRecords > 0 && d.recordBytes > 0 &&
               !variable) {
        d.imageOffset = d.labelRecords * d.recordBytes;
    } else if (d.labelPlace == LabelPlace::Detached) {
        d.imageOffset = 0;
    } else {
        d.kind = FileKind::Refused;
        d.reason = "the label does not say where the image starts";
        return;
    }
    if (d.imageOffset < 0) {
        d.kind = FileKind::Refused;
        d.reason = "^IMAGE = " + label.find("^IMAGE")->value.raw + " lies before the file";
        return;
    }
    d.kind = FileKind::Uncompressed;
}

void fillFileKeywords(FileDescription& d) {
    const PdsLabel& label = d.label;
    if (const LabelStatement* s = label.find("RECORD_TYPE")) {
        d.recordType = asciiUpperCopy(valueWords(s->value));
    }
    integerOf(label.find("RECORD_BYTES"), &d.recordBytes);
    integerOf(label.find("FILE_RECORDS"), &d.fileRecords);
    integerOf(label.find("LABEL_RECORDS"), &d.labelRecords);
}

// Every pointer as an object place, in the file that holds it.
void fillObjects(FileDescription& d, const std::vector<LabelPointer>& pointers) {
    for (const LabelPointer& p : pointers) {
        if (!p.target.valid) {
            continue;
        }
        ObjectPlace place;
        place.name = p.name;
        place.location = p.target.location;
        place.inBytes = p.target.inBytes;
        place.file =
            p.target.file.empty() ? d.dataFile : ResolveLabelTarget(d.labelFile, p.target.file);
        if (p.target.inBytes) {
            place.byteOffset = p.target.location - 1;
        } else if (d.kind == FileKind::Uncompressed && d.recordType != "VARIABLE_LENGTH" &&
                   d.recordBytes > 0) {
            place.byteOffset = (p.target.location - 1) * d.recordBytes;
        }
        d.objects.push_back(std::move(place));
    }
}

// A file whose label lies elsewhere, or in the file itself as text.
void describeFromTextLabel(FileDescription& d, PdsDecoder& decoder) {
    const std::vector<LabelPointer> pointers = pointersOf(d.label);
    fillFileKeywords(d);
    if (d.labelPlace == LabelPlace::Detached || d.dataFile != d.path) {
        // A detached label may also describe a compressed frame in its own file.
        const pds::ImageEncoding encoding = pds::imageEncodingOf(d.label);
        if (encoding.kind == pds::EncodingKind::Huffman && !d.dataFile.empty() &&
            startsWithLabelRecord(readHead(d.dataFile, kHeadBytes))) {
            HeadSource source(d.dataFile);
            const bool ended = decoder.readLabel(source);
            d.kind = FileKind::Compressed;
            d.encoding = encoding.name;
            if (!encoding.note.empty()) {
                d.notes.push_back(encoding.note);
            }
            d.notes.push_back("the frame is read with the label records of " +
                              d.dataFile.filename().string());
            const CompressedLayout layout =
                CompressedLayoutOf(ParseLabelRecords(decoder.LabelText(), ended));
            d.lines = layout.lines;
            d.samples = layout.samples;
            d.byPointers = layout.byPointers();
            fillObjects(d, pointers);
            return;
        }
    }
    describeUncompressed(d, pointers);
    fillObjects(d, pointers);
}

// A label whose ^IMAGE names another file is that file's detached label: the
// file is looked for as ResolveLabelTarget looks. False, with the file
// refused, when it is not there.
bool findDataFile(FileDescription& d, const LabelPointer& image) {
    d.labelPlace = LabelPlace::Detached;
    d.dataFile = ResolveLabelTarget(d.labelFile, image.target.file);
    if (d.dataFile.empty()) {
        d.kind = FileKind::Refused;
        d.reason = "the image's data file \"" + image.target.file + "\" is missing";
        return false;
    }
    return true;
}

void describeCompressed(FileDescription& d, PdsDecoder& decoder) {
    HeadSource source(d.path);
    const bool ended = decoder.readLabel(source);
    d.labelPlace = LabelPlace::Records;
    d.labelFile = d.path;
    d.dataFile = d.path;
    d.labelText = decoder.LabelText();
    d.label = ParseLabelRecords(d.labelText, ended);
    fillFileKeywords(d);
    const CompressedLayout layout = CompressedLayoutOf(d.label);
    d.lines = layout.lines;
    d.samples = layout.samples;
    d.byPointers = layout.byPointers();
    d.notes = layout.notes;
    d.notes.insert(d.notes.end(), layout.labelDamage.begin(), layout.labelDamage.end());
    d.encoding = pds::imageEncodingOf(d.label).name;
    if (!layout.refusal.empty()) {
        d.kind = FileKind::Refused;
        d.reason = layout.refusal;
    } else {
        d.kind = FileKind::Compressed;
    }
    fillObjects(d, pointersOf(d.label));
}

// Whether the records of a file without any label text give a picture: a
// code table and line records that fit the record reader's room. Random bytes
// read as records of any length, nearly all longer than a line can be; a frame
// whose label record alone is spoilt has none of those.
bool decodesWithoutLabel(const std::filesystem::path& path, PdsDecoder& decoder) {
    FileSource source;
    if (!source.open(path)) {
        return false;
    }
    DecodeReport report;
    decoder.decode(source, RowTarget{}, &report);
    return !NothingDecoded(report) && report.oversizeRecords < report.lines;
}

}  // namespace

FileDescription DescribeFile(const std::filesystem::path& path, PdsDecoder& decoder) {
    FileDescription d;
    d.path = path;
    d.reason = openFailure(path);
    if (!d.reason.empty()) {
        return d;
    }
    const std::string extension = extensionOf(path);
    const std::string head = readHead(path, kHeadBytes);
    if (head.empty()) {
        d.kind = FileKind::Refused;
        d.reason = kEmptyFileReason;
        return d;
    }

    if (extension == ".LBL" && startsWithLabelText(head)) {
        d.labelPlace = LabelPlace::Detached;
        d.labelFile = path;
        d.labelText = attachedLabelText(path, head, &d.label);
        const std::vector<LabelPointer> pointers = pointersOf(d.label);
        const LabelPointer* image = pointerNamed(pointers, "IMAGE");
        if (image == nullptr || !image->target.valid || image->target.file.empty()) {
            d.kind = FileKind::Refused;
            d.reason = "the label names no data file for its image";
            return d;
        }
        if (findDataFile(d, *image)) {
            describeFromTextLabel(d, decoder);
        }
        return d;
    }
    if (startsWithLabelRecord(head)) {
        describeCompressed(d, decoder);
        return d;
    }
    if (startsWithLabelText(head)) {
        d.labelPlace = LabelPlace::Attached;
        d.labelFile = path;
        d.dataFile = path;
        d.labelText = attachedLabelText(path, head, &d.label);
        // A label whose image lies in another file is that file's detached label.
        const std::vector<LabelPointer> pointers = pointersOf(d.label);
        const LabelPointer* image = pointerNamed(pointers, "IMAGE");
        if (image != nullptr && image->target.valid && !image->target.file.empty() &&
            !findDataFile(d, *image)) {
            return d;
        }
        describeFromTextLabel(d, decoder);
        return d;
    }
    if (const std::filesystem::path beside = SiblingLabel(path); !beside.empty()) {
        const std::string text = readHead(beside, kHeadBytes);
        if (startsWithLabelText(text)) {
            d.labelPlace = LabelPlace::Detached;
            d.labelFile = beside;
            d.dataFile = path;
            d.labelText = attachedLabelText(beside, text, &d.label);
            describeFromTextLabel(d, decoder);
            return d;
        }
    }
    if (extension == ".IMQ" || extension == ".IBG") {
        // No label to go by: the fixed sequence of a compressed frame, when
        // its records give a picture. Otherwise the file is not an image at
        // all, and its bytes are not shown as a label.
        describeCompressed(d, decoder);
        if (d.kind == FileKind::Compressed && !decodesWithoutLabel(path, decoder)) {
            FileDescription refused;
            refused.path = path;
            refused.kind = FileKind::Refused;
            refused.reason = kNotAnImageReason;
            return refused;
        }
        return d;
    }
    d.kind = FileKind::Refused;
    d.reason = "no label: neither at the start of the file nor in a .LBL file beside it";
    return d;
}

const char* FileKindName(FileKind kind) {
    switch (kind) {
        case FileKind::Compressed:
            return "compressed";
        case FileKind::Uncompressed:
            return "uncompressed";
        case FileKind::Refused:
            return "refused";
        case FileKind::Unreadable:
            return "unreadable";
    }
    return "";
}

std::string DescriptionText(const FileDescription& d) {
    std::string out = std::string("kind: ") + FileKindName(d.kind) + "\n";
    if (d.kind == FileKind::Unreadable) {
        return out + "reason: " + d.reason + "\n";
    }
    switch (d.labelPlace) {
        case LabelPlace::Records:
            out += "label: the file's label records\n";
            break;
        case LabelPlace::Attached:
            out += "label: at the start of the file\n";
            break;
        case LabelPlace::Detached:
            out += "label: " + d.labelFile.string() + "\n";
            break;
        case LabelPlace::None:
            out += "label: none\n";
            break;
    }
    if (!d.dataFile.empty() && d.dataFile != d.path) {
        out += "data: " + d.dataFile.string() + "\n";
    }
    if (d.lines > 0 && d.samples > 0) {
        out += "frame: " + std::to_string(d.samples) + " samples x " + std::to_string(d.lines) +
               " lines, " + std::to_string(d.sample.bits) + "-bit " +
               (d.sample.isSigned ? "signed" : "unsigned") +
               (d.sample.bits > 8 ? (d.sample.bigEndian ? ", most significant byte first"
                                                        : ", least significant byte first")
                                  : "") +
               (d.sampleType.empty() ? "" : " (" + d.sampleType + ")") + "\n";
    }
    if (!d.recordType.empty() || d.recordBytes > 0) {
        out += "records: " + (d.recordType.empty() ? std::string("type not stated") : d.recordType);
        if (d.recordBytes > 0) {
            out += ", RECORD_BYTES = " + std::to_string(d.recordBytes);
        }
        if (d.fileRecords > 0) {
            out += ", FILE_RECORDS = " + std::to_string(d.fileRecords);
        }
        if (d.labelRecords > 0) {
            out += ", LABEL_RECORDS = " + std::to_string(d.labelRecords);
        }
        out += "\n";
    }
    if (!d.encoding.empty()) {
        out += "encoding: " + d.encoding + "\n";
    }
    if (d.kind == FileKind::Compressed) {
        out += std::string("layout: ") +
               (d.byPointers ? "placed by the label's pointers" : "the fixed sequence of records") +
               "\n";
    }
    if (d.kind == FileKind::Uncompressed) {
        out += "image: line 1 at byte " + std::to_string(d.imageOffset) + " of " +
               d.dataFile.filename().string() + "; line prefix " + std::to_string(d.prefixBytes) +
               " bytes, suffix " + std::to_string(d.suffixBytes) + " bytes\n";
    }
    if (!d.objects.empty()) {
        out += "objects:\n";
        for (const ObjectPlace& o : d.objects) {
            out += "  " + o.name + " at " + (o.inBytes ? "byte " : "record ") +
                   std::to_string(o.location);
            if (!o.inBytes && o.byteOffset >= 0) {
                out += " (byte " + std::to_string(o.byteOffset + 1) + ")";
            }
            if (o.file.empty()) {
                out += " of a file that is missing";
            } else if (o.file != d.path) {
                out += " of " + o.file.string();
            }
            out += "\n";
        }
    }
    if (d.kind == FileKind::Refused) {
        out += "refused: " + d.reason + "\n";
    }
    for (const std::string& note : d.notes) {
        out += "note: " + note + "\n";
    }
    return out;
}
