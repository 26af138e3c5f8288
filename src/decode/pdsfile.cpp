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
#include "uncompressedlayout.h"
#include "vicarlabel.h"

namespace {

using pds::imagePointerOf;
using pds::integerOf;
using pds::LabelPointer;
using pds::LabelStatement;
using pds::PdsLabel;
using pds::pointersOf;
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
        : m_file(std::fopen(path.c_str(), "rb")) {}
    ~HeadSource() override {
        if (m_file != nullptr) {
            std::fclose(m_file);
        }
    }
    HeadSource(const HeadSource&) = delete;
    HeadSource& operator=(const HeadSource&) = delete;
    std::size_t read(std::uint8_t* dst, std::size_t n) override {
        return m_file == nullptr ? 0 : std::fread(dst, 1, n, m_file);
    }

private:
    std::FILE* m_file;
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

// Where the first statement of label text starts: past blank lines and
// /* comments */ at the top; npos when the text does not open that way
// within the first few KiB.
std::size_t firstStatementAt(const std::string& head) {
    constexpr std::size_t kLookAt = 4096;
    const std::size_t limit = std::min<std::size_t>(head.size(), kLookAt);
    std::size_t i = 0;
    while (i < limit) {
        const char c = head[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == '/' && i + 1 < limit && head[i + 1] == '*') {
            const std::size_t close = head.find("*/", i + 2);
            if (close == std::string::npos || close >= limit) {
                return std::string::npos;
            }
            i = close + 2;
        } else {
            return i;
        }
    }
    return std::string::npos;
}

// An attached label starts at byte 0 with a statement on a line of text, or
// with blank lines and comments before it.
bool startsWithLabelText(const std::string& head) {
    const std::size_t start = firstStatementAt(head);
    if (start == std::string::npos) {
        return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    for (std::size_t i = 0; i < start; ++i) {
        if (!isTextByte(p[i])) {
            return false;
        }
    }
    const std::size_t lineEnd =
        std::min(head.find('\n', start), std::min<std::size_t>(head.size(), start + 1024));
    if (lineEnd < start + 2) {
        return false;
    }
    for (std::size_t i = start; i < lineEnd; ++i) {
        if (!isTextByte(p[i])) {
            return false;
        }
    }
    return startsLikeStatement(p + start, lineEnd - start);
}

// A FITS header, which data files described by a detached PDS label may
// start with.
bool startsWithFitsHeader(const std::string& head) {
    return head.size() >= 80 && head.compare(0, 9, "SIMPLE  =") == 0;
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

// The OBJECT = FILE that holds the image's pointer, in a label that describes
// its files one by one; null otherwise.
const pds::LabelObject* imageFileObject(const PdsLabel& label) {
    const std::string pointer = "^" + pds::imageObjectName(label);
    for (const pds::LabelObject& o : label.objects) {
        if (o.group || o.path != "FILE") {
            continue;
        }
        const std::size_t end = std::min(o.endStatement, label.statements.size());
        for (std::size_t i = o.firstStatement; i < end; ++i) {
            const LabelStatement& s = label.statements[i];
            if (s.object == o.path && (s.keyword == "^IMAGE" || s.keyword == pointer)) {
                return &o;
            }
        }
    }
    return nullptr;
}

// A record keyword: at the top level, or else in the image's FILE object.
const LabelStatement* fileKeyword(const PdsLabel& label, const pds::LabelObject* file,
                                  const char* keyword) {
    if (const LabelStatement* s = label.find(keyword)) {
        return s;
    }
    if (file == nullptr) {
        return nullptr;
    }
    const std::size_t end = std::min(file->endStatement, label.statements.size());
    for (std::size_t i = file->firstStatement; i < end; ++i) {
        const LabelStatement& s = label.statements[i];
        if (s.object == file->path && s.keyword == keyword) {
            return &s;
        }
    }
    return nullptr;
}

void fillFileKeywords(FileDescription& d) {
    const PdsLabel& label = d.label;
    const pds::LabelObject* file = imageFileObject(label);
    if (const LabelStatement* s = fileKeyword(label, file, "RECORD_TYPE")) {
        d.recordType = asciiUpperCopy(valueWords(s->value));
    }
    integerOf(fileKeyword(label, file, "RECORD_BYTES"), &d.recordBytes);
    integerOf(fileKeyword(label, file, "FILE_RECORDS"), &d.fileRecords);
    integerOf(fileKeyword(label, file, "LABEL_RECORDS"), &d.labelRecords);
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
    DescribeUncompressed(d, pointers);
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

    if (extension == ".LBL" && startsWithLabelText(head)) {
        d.labelPlace = LabelPlace::Detached;
        d.labelFile = path;
        d.labelText = attachedLabelText(path, head, &d.label);
        const std::vector<LabelPointer> pointers = pointersOf(d.label);
        const LabelPointer* image = imagePointerOf(d.label, pointers);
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
    // A detached PDS label beside the file wins over any header inside it (a
    // VICAR or FITS header, or text that is not the label meant).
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
    // Nothing in the file, and no label beside it that would call it damaged.
    if (head.empty()) {
        d.kind = FileKind::Refused;
        d.reason = kEmptyFileReason;
        return d;
    }
    if (startsWithVicarLabel(head)) {
        const std::int64_t size = VicarLabelSize(head);
        const bool longer = size > static_cast<std::int64_t>(head.size()) &&
                            size <= static_cast<std::int64_t>(kMaxLabelBytes);
        DescribeVicar(d, longer ? readHead(path, static_cast<std::size_t>(size)) : head);
        return d;
    }
    if (startsWithFitsHeader(head)) {
        d.kind = FileKind::Refused;
        d.reason = "a FITS file without a PDS label beside it, which ORN does not read";
        return d;
    }
    if (startsWithLabelText(head)) {
        d.labelPlace = LabelPlace::Attached;
        d.labelFile = path;
        d.dataFile = path;
        d.labelText = attachedLabelText(path, head, &d.label);
        // A label whose image lies in another file is that file's detached label.
        const std::vector<LabelPointer> pointers = pointersOf(d.label);
        const LabelPointer* image = imagePointerOf(d.label, pointers);
        if (image != nullptr && image->target.valid && !image->target.file.empty() &&
            !findDataFile(d, *image)) {
            return d;
        }
        describeFromTextLabel(d, decoder);
        return d;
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
        case LabelPlace::Vicar:
            out += "label: a VICAR label at the start of the file\n";
            break;
        case LabelPlace::None:
            out += "label: none\n";
            break;
    }
    if (!d.dataFile.empty() && d.dataFile != d.path) {
        out += "data: " + d.dataFile.string() + "\n";
    }
    if (d.lines > 0 && d.samples > 0 && d.kind == FileKind::Refused) {
        // Samples ORN does not read are named as the label gives them.
        out += "frame: " + std::to_string(d.samples) + " samples x " + std::to_string(d.lines) +
               " lines" + (d.sampleType.empty() ? "" : ", " + d.sampleType) +
               (d.sampleBits > 0 ? " of " + std::to_string(d.sampleBits) + " bits" : "") + "\n";
    } else if (d.lines > 0 && d.samples > 0) {
        out += "frame: " + std::to_string(d.samples) + " samples x " + std::to_string(d.lines) +
               " lines, " + std::to_string(d.sample.bits) + "-bit " +
               (d.sample.isSigned ? "signed" : "unsigned") +
               (d.sample.bits > 8 ? (d.sample.bigEndian ? ", most significant byte first"
                                                        : ", least significant byte first")
                                  : "") +
               (d.sampleType.empty() ? "" : " (" + d.sampleType + ")") +
               (d.bands > 1 ? ", band 1 of " + std::to_string(d.bands) : "") + "\n";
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
