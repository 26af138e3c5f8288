// Describing a file from its label: its kind, its frame and where its parts lie.
#include "pdsfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace {

using pds::LabelStatement;
using pds::LabelValue;
using pds::PdsLabel;
using pds::ValueKind;

// How much of a file is looked at to tell its kind (most labels fit in it),
// how much more is read for a label that does not end there, and the most
// text read as a label (an attached label is followed by binary data; a
// detached one may be long, but not this long).
constexpr std::size_t kHeadBytes = 16 * 1024;
constexpr std::size_t kLongLabelBytes = 256 * 1024;
constexpr std::size_t kMaxLabelBytes = 4 * 1024 * 1024;
// The first record of a compressed file is a line of label text.
constexpr int kMaxFirstRecord = kRecordRoom;
// Encoding histogram: 511 values of 4 bytes.
constexpr int kEncodingValueBytes = 4;
constexpr int kMaxEncodingRecords = 64;
// Folders above a detached label searched for the data file.
constexpr int kMaxVolumeDepth = 8;

constexpr char kHuffman[] = "HUFFMAN_FIRST_DIFFERENCE";
const char* const kNoEncoding[] = {"NONE", "N/A", "UNCOMPRESSED", "UNK", ""};

std::string upper(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

std::string extensionOf(const std::filesystem::path& path) {
    return upper(path.extension().string());
}

// A value's words: text of quoted values and symbols, the raw form otherwise.
std::string wordsOf(const LabelValue& value) {
    switch (value.kind) {
        case ValueKind::Text:
        case ValueKind::Symbol:
        case ValueKind::Literal:
            return value.text;
        default:
            return value.raw;
    }
}

// Blanks, hyphens and underscores alike: "HUFFMAN FIRST DIFFERENCE" is the
// same encoding.
std::string normalisedName(const std::string& words) {
    std::string out;
    for (char c : upper(words)) {
        out += (c == ' ' || c == '-') ? '_' : c;
    }
    const auto first = out.find_first_not_of('_');
    const auto last = out.find_last_not_of('_');
    return first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
}

// An integer keyword of the image object (or of the top level, where the
// keyword belongs there); `found` tells whether it was stated as an integer.
const LabelStatement* imageKeyword(const PdsLabel& label, const char* keyword) {
    if (const LabelStatement* s = label.findIn("IMAGE", keyword)) {
        return s;
    }
    return nullptr;
}

bool integerOf(const LabelStatement* s, std::int64_t* out) {
    if (s == nullptr || s->value.kind != ValueKind::Integer) {
        return false;
    }
    *out = s->value.integer;
    return true;
}

std::string stated(const LabelStatement& s) {
    return s.keyword + " = " + s.value.raw;
}

// The frame's size from LINES and LINE_SAMPLES; false with a refusal when
// it is too large, false with a note when it cannot be used.
struct FrameSize {
    int lines = 0;
    int samples = 0;
    bool stated = false;
};

FrameSize frameSizeOf(const PdsLabel& label, std::string* refusal, std::vector<std::string>* notes) {
    FrameSize size;
    const LabelStatement* linesAt = imageKeyword(label, "LINES");
    const LabelStatement* samplesAt = imageKeyword(label, "LINE_SAMPLES");
    if (linesAt == nullptr && samplesAt == nullptr) {
        return size;
    }
    std::int64_t lines = 0;
    std::int64_t samples = 0;
    const bool linesOk = integerOf(linesAt, &lines) && lines > 0;
    const bool samplesOk = integerOf(samplesAt, &samples) && samples > 0;
    if (!linesOk || !samplesOk) {
        if (linesAt != nullptr && !linesOk) {
            notes->push_back(stated(*linesAt) + " is not a number of lines");
        }
        if (samplesAt != nullptr && !samplesOk) {
            notes->push_back(stated(*samplesAt) + " is not a number of samples");
        }
        if (linesAt == nullptr || samplesAt == nullptr) {
            notes->push_back("the label gives only one side of the frame");
        }
        return size;
    }
    if (lines > kMaxFrameSide || samples > kMaxFrameSide) {
        *refusal = "the frame is " + std::to_string(samples) + " x " + std::to_string(lines) +
                   " samples, larger than ORN reads (" + std::to_string(kMaxFrameSide) + " x " +
                   std::to_string(kMaxFrameSide) + ")";
        return size;
    }
    size.lines = static_cast<int>(lines);
    size.samples = static_cast<int>(samples);
    size.stated = true;
    return size;
}

// The label's ENCODING_TYPE: of the image, or anywhere.
const LabelStatement* encodingOf(const PdsLabel& label) {
    if (const LabelStatement* s = label.findIn("IMAGE", "ENCODING_TYPE")) {
        return s;
    }
    for (const LabelStatement& s : label.statements) {
        if (s.keyword == "ENCODING_TYPE") {
            return &s;
        }
    }
    return nullptr;
}

std::string otherEncodingReason(const LabelStatement& encoding) {
    return "encoded as \"" + wordsOf(encoding.value) + "\", which ORN does not read";
}

bool isHuffman(const LabelStatement& encoding) {
    return normalisedName(wordsOf(encoding.value)) == kHuffman;
}

bool isNoEncoding(const LabelStatement& encoding) {
    const std::string name = normalisedName(wordsOf(encoding.value));
    return std::any_of(std::begin(kNoEncoding), std::end(kNoEncoding),
                       [&name](const char* none) { return name == none; });
}

// Every pointer of the label at its top level, in label order.
struct Pointer {
    std::string name;  // without the "^"
    pds::PointerTarget target;
};

std::vector<Pointer> pointersOf(const PdsLabel& label) {
    std::vector<Pointer> out;
    for (const LabelStatement& s : label.statements) {
        if (s.object.empty() && s.keyword.size() > 1 && s.keyword[0] == '^') {
            out.push_back({s.keyword.substr(1), pds::ReadPointer(s.value)});
        }
    }
    return out;
}

const Pointer* pointerNamed(const std::vector<Pointer>& pointers, const std::string& name) {
    for (const Pointer& p : pointers) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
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
    explicit HeadSource(const std::filesystem::path& path) : file_(std::fopen(path.c_str(), "rb")) {}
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
    while (i < n && (std::isalnum(p[i]) || p[i] == '_' || p[i] == '^' || p[i] == ':' ||
                     p[i] == '.')) {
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

// ---- letter case on disk ------------------------------------------------

// The entry of `dir` named `name` without regard to letter case; empty if none.
std::filesystem::path findNoCase(const std::filesystem::path& dir, const std::string& name) {
    std::error_code ec;
    const std::filesystem::path exact = dir / name;
    if (std::filesystem::exists(exact, ec)) {
        return exact;
    }
    const std::string wanted = upper(name);
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (upper(it->path().filename().string()) == wanted) {
            return it->path();
        }
    }
    return {};
}

std::filesystem::path followNoCase(std::filesystem::path dir, const std::vector<std::string>& parts) {
    for (const std::string& part : parts) {
        dir = findNoCase(dir, part);
        if (dir.empty()) {
            return {};
        }
    }
    return dir;
}

// "[DATA.C1234XX]F123.IMG" as its folder names and its file name.
std::vector<std::string> splitVolumePath(const std::string& name) {
    std::vector<std::string> parts;
    std::string rest = name;
    if (!rest.empty() && rest[0] == '[') {
        const auto close = rest.find(']');
        if (close != std::string::npos) {
            std::string dirs = rest.substr(1, close - 1);
            rest = rest.substr(close + 1);
            std::size_t start = 0;
            while (start <= dirs.size()) {
                const auto dot = dirs.find('.', start);
                const std::string part =
                    dirs.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
                if (!part.empty()) {
                    parts.push_back(part);
                }
                if (dot == std::string::npos) {
                    break;
                }
                start = dot + 1;
            }
        }
    }
    // Names written with slashes are folders too.
    std::size_t start = 0;
    for (auto slash = rest.find('/'); slash != std::string::npos; slash = rest.find('/', start)) {
        if (slash > start) {
            parts.push_back(rest.substr(start, slash - start));
        }
        start = slash + 1;
    }
    parts.push_back(rest.substr(start));
    return parts;
}

// ---- the uncompressed layout ---------------------------------------------

struct SampleTypeRule {
    const char* contains;
    bool isSigned;
    bool bigEndian;
};

// Checked in order: the first name part found decides.
constexpr SampleTypeRule kSampleTypes[] = {
    {"LSB_UNSIGNED", false, false}, {"VAX_UNSIGNED", false, false}, {"PC_UNSIGNED", false, false},
    {"MSB_UNSIGNED", false, true},  {"SUN_UNSIGNED", false, true},  {"MAC_UNSIGNED", false, true},
    {"UNSIGNED_INTEGER", false, true},
    {"LSB_INTEGER", true, false},   {"VAX_INTEGER", true, false},   {"PC_INTEGER", true, false},
    {"MSB_INTEGER", true, true},    {"SUN_INTEGER", true, true},    {"MAC_INTEGER", true, true},
    {"INTEGER", true, true},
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
void describeUncompressed(FileDescription& d, const std::vector<Pointer>& pointers) {
    const PdsLabel& label = d.label;
    if (const LabelStatement* encoding = encodingOf(label)) {
        d.encoding = wordsOf(encoding->value);
        if (!isNoEncoding(*encoding)) {
            d.kind = FileKind::Refused;
            d.reason = otherEncodingReason(*encoding);
            return;
        }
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
            d.reason = stated(*s) + " is not a number of bits";
            return;
        }
    }
    const LabelStatement* typeAt = imageKeyword(label, "SAMPLE_TYPE");
    d.sampleType = typeAt != nullptr ? upper(wordsOf(typeAt->value)) : std::string();
    const bool real = d.sampleType.find("REAL") != std::string::npos ||
                      d.sampleType.find("FLOAT") != std::string::npos ||
                      d.sampleType.find("COMPLEX") != std::string::npos;
    if (real || (bits != 8 && bits != 16)) {
        d.kind = FileKind::Refused;
        d.reason = "samples are " + (d.sampleType.empty() ? std::string("integers") :
                                     "\"" + d.sampleType + "\"") +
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
                d.reason = stated(*s) + " cannot be used";
                return;
            }
        }
    }
    if (const LabelStatement* s = imageKeyword(label, "BANDS")) {
        if (integerOf(s, &value) && value > 1) {
            const LabelStatement* storage = imageKeyword(label, "BAND_STORAGE_TYPE");
            const std::string how = storage != nullptr ? upper(wordsOf(storage->value)) : "";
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
    const Pointer* image = pointerNamed(pointers, "IMAGE");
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
        d.recordType = upper(wordsOf(s->value));
    }
    integerOf(label.find("RECORD_BYTES"), &d.recordBytes);
    integerOf(label.find("FILE_RECORDS"), &d.fileRecords);
    integerOf(label.find("LABEL_RECORDS"), &d.labelRecords);
}

// Every pointer as an object place, in the file that holds it.
void fillObjects(FileDescription& d, const std::vector<Pointer>& pointers) {
    for (const Pointer& p : pointers) {
        if (!p.target.valid) {
            continue;
        }
        ObjectPlace place;
        place.name = p.name;
        place.location = p.target.location;
        place.inBytes = p.target.inBytes;
        place.file = p.target.file.empty() ? d.dataFile
                                           : ResolveLabelTarget(d.labelFile, p.target.file);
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
    const std::vector<Pointer> pointers = pointersOf(d.label);
    fillFileKeywords(d);
    if (d.labelPlace == LabelPlace::Detached || d.dataFile != d.path) {
        // A detached label may also describe a compressed frame in its own file.
        const LabelStatement* encoding = encodingOf(d.label);
        if (encoding != nullptr && isHuffman(*encoding) && !d.dataFile.empty() &&
            startsWithLabelRecord(readHead(d.dataFile, kHeadBytes))) {
            HeadSource source(d.dataFile);
            const bool ended = decoder.readLabel(source);
            d.kind = FileKind::Compressed;
            d.encoding = wordsOf(encoding->value);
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
    if (const LabelStatement* encoding = encodingOf(d.label)) {
        d.encoding = wordsOf(encoding->value);
    }
    if (!layout.refusal.empty()) {
        d.kind = FileKind::Refused;
        d.reason = layout.refusal;
    } else {
        d.kind = FileKind::Compressed;
    }
    fillObjects(d, pointersOf(d.label));
}

}  // namespace

pds::PdsLabel ParseLabelRecords(const std::string& labelText, bool ended) {
    // The "END" record is not part of the label's text, but it did end it.
    return ended ? pds::ParseLabel(labelText + "END\r\n") : pds::ParseLabel(labelText);
}

CompressedLayout CompressedLayoutOf(const pds::PdsLabel& label) {
    CompressedLayout layout;
    if (label.statements.empty()) {
        return layout;
    }
    if (const LabelStatement* encoding = encodingOf(label)) {
        if (!isHuffman(*encoding) && !isNoEncoding(*encoding)) {
            layout.refusal = otherEncodingReason(*encoding);
            return layout;
        }
    }
    std::int64_t bits = 8;
    if (const LabelStatement* s = imageKeyword(label, "SAMPLE_BITS")) {
        if (integerOf(s, &bits) && bits != 8) {
            layout.refusal = "compressed samples of " + std::to_string(bits) +
                             " bits, which ORN does not read";
            return layout;
        }
    }
    const FrameSize size = frameSizeOf(label, &layout.refusal, &layout.notes);
    if (!layout.refusal.empty()) {
        return layout;
    }
    if (size.stated) {
        layout.lines = size.lines;
        layout.samples = size.samples;
    }

    const std::vector<Pointer> pointers = pointersOf(label);
    const auto usable = [&layout](const Pointer* p) {
        if (p == nullptr) {
            return false;
        }
        if (!p->target.valid || p->target.location < 1) {
            layout.notes.push_back("^" + p->name + " cannot be read as a place; not used");
            return false;
        }
        if (!p->target.file.empty()) {
            layout.notes.push_back("^" + p->name + " names another file (\"" + p->target.file +
                                   "\"); not used");
            return false;
        }
        return true;
    };
    const Pointer* encoding = pointerNamed(pointers, "ENCODING_HISTOGRAM");
    if (usable(encoding)) {
        layout.encodingAt = encoding->target.location;
        layout.encodingInBytes = encoding->target.inBytes;
        // Its records run up to the next object the label places after it.
        std::int64_t next = 0;
        for (const Pointer& p : pointers) {
            if (p.target.valid && p.target.file.empty() &&
                p.target.inBytes == layout.encodingInBytes &&
                p.target.location > layout.encodingAt && (next == 0 || p.target.location < next)) {
                next = p.target.location;
            }
        }
        layout.encodingRecords =
            next == 0 || layout.encodingInBytes
                ? 0
                : static_cast<int>(std::min<std::int64_t>(next - layout.encodingAt,
                                                          kMaxEncodingRecords));
    }
    const Pointer* image = pointerNamed(pointers, "IMAGE");
    if (usable(image)) {
        layout.imageAt = image->target.location;
        layout.imageInBytes = image->target.inBytes;
    }
    return layout;
}

std::filesystem::path ResolveLabelTarget(const std::filesystem::path& labelFile,
                                         const std::string& name) {
    if (name.empty()) {
        return {};
    }
    const std::vector<std::string> parts = splitVolumePath(name);
    std::filesystem::path dir = labelFile.parent_path();
    if (dir.empty()) {
        dir = ".";
    }
    // Beside the label first, by its file name alone.
    if (std::filesystem::path beside = findNoCase(dir, parts.back()); !beside.empty()) {
        return beside;
    }
    // Then with its folders, from each folder above the label: the volume's
    // root is one of them.
    std::filesystem::path base = dir;
    for (int depth = 0; depth < kMaxVolumeDepth; ++depth) {
        if (std::filesystem::path found = followNoCase(base, parts); !found.empty()) {
            return found;
        }
        if (!base.has_parent_path() || base.parent_path() == base) {
            break;
        }
        base = base.parent_path();
    }
    return {};
}

std::filesystem::path SiblingLabel(const std::filesystem::path& dataFile) {
    std::filesystem::path dir = dataFile.parent_path();
    if (dir.empty()) {
        dir = ".";
    }
    const std::string wanted = upper(dataFile.stem().string() + ".LBL");
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (upper(it->path().filename().string()) == wanted && it->is_regular_file(ec)) {
            return it->path();
        }
    }
    return {};
}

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
        const std::vector<Pointer> pointers = pointersOf(d.label);
        const Pointer* image = pointerNamed(pointers, "IMAGE");
        if (image == nullptr || !image->target.valid || image->target.file.empty()) {
            d.kind = FileKind::Refused;
            d.reason = "the label names no data file for its image";
            return d;
        }
        d.dataFile = ResolveLabelTarget(path, image->target.file);
        if (d.dataFile.empty()) {
            d.kind = FileKind::Refused;
            d.reason = "the image's data file \"" + image->target.file + "\" is missing";
            return d;
        }
        describeFromTextLabel(d, decoder);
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
        const std::vector<Pointer> pointers = pointersOf(d.label);
        const Pointer* image = pointerNamed(pointers, "IMAGE");
        if (image != nullptr && image->target.valid && !image->target.file.empty()) {
            d.labelPlace = LabelPlace::Detached;
            d.dataFile = ResolveLabelTarget(path, image->target.file);
            if (d.dataFile.empty()) {
                d.kind = FileKind::Refused;
                d.reason = "the image's data file \"" + image->target.file + "\" is missing";
                return d;
            }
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
        // No label to go by: the fixed sequence of a compressed frame.
        describeCompressed(d, decoder);
        return d;
    }
    d.kind = FileKind::Refused;
    d.reason = "no label: neither at the start of the file nor in a .LBL file beside it";
    return d;
}

std::vector<std::size_t> ImageNamesToList(const std::vector<std::string>& names) {
    const auto extension = [](const std::string& name) {
        const auto dot = name.rfind('.');
        return dot == std::string::npos ? std::string() : upper(name.substr(dot));
    };
    const auto stem = [](const std::string& name) {
        const auto dot = name.rfind('.');
        return upper(dot == std::string::npos ? name : name.substr(0, dot));
    };
    std::vector<std::string> dataStems;
    for (const std::string& name : names) {
        const std::string ext = extension(name);
        if (ext == ".IMQ" || ext == ".IBG" || ext == ".IMG") {
            dataStems.push_back(stem(name));
        }
    }
    std::sort(dataStems.begin(), dataStems.end());
    std::vector<std::size_t> listed;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string ext = extension(names[i]);
        if (ext == ".IMQ" || ext == ".IBG" || ext == ".IMG" ||
            (ext == ".LBL" &&
             !std::binary_search(dataStems.begin(), dataStems.end(), stem(names[i])))) {
            listed.push_back(i);
        }
    }
    return listed;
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
