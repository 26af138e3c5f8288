// The layout of an uncompressed frame from its PDS label: the samples' type
// and size, the bands and their order, the bytes around each line and where
// line 1 starts.
#include "uncompressedlayout.h"

#include <utility>

#include "asciitext.h"
#include "pdsformat.h"

using pds::FrameSize;
using pds::frameSizeOf;
using pds::imageKeyword;
using pds::imagePointerOf;
using pds::integerOf;
using pds::LabelPointer;
using pds::LabelStatement;
using pds::otherEncodingReason;
using pds::otherObjectReason;
using pds::PdsLabel;
using pds::statedText;
using pds::valueWords;

// Upper case, with blanks and hyphens as underscores: "BAND SEQUENTIAL",
// "band_sequential" and "Band-Sequential" are one name.
std::string normalisedWords(const std::string& words) {
    std::string out;
    for (const char c : asciiUpperCopy(words)) {
        out += (c == ' ' || c == '-') ? '_' : c;
    }
    return out;
}

// Compares whole names exactly, so a name from a PDS label has to go through normalisedWords
// first: "BAND SEQUENTIAL" with its blank would come out as Unknown. Unknown is not an error here;
// both callers turn it into a refusal.
BandOrder bandOrderOf(const std::string& how) {
    if (how.empty() || how == "BAND_SEQUENTIAL" || how == "BSQ") {
        return BandOrder::Sequential;
    }
    if (how == "LINE_INTERLEAVED" || how == "BIL") {
        return BandOrder::LineInterleaved;
    }
    if (how == "SAMPLE_INTERLEAVED" || how == "BIP") {
        return BandOrder::SampleInterleaved;
    }
    return BandOrder::Unknown;
}

namespace {
// One row of the type table: a piece of text to look for anywhere in the type's name, and the sign
// and byte order it implies.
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

// Takes sign and byte order from the first row whose text occurs in `type`, which must already be
// in upper case. Row order matters: "LSB_UNSIGNED_INTEGER" also contains "UNSIGNED_INTEGER" and
// "INTEGER", both big-endian rows, so the rows with a prefix have to come first and plain
// "INTEGER" last. When no row matches, `format` is left as it was.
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

// Band 1 of a frame of several bands: the bands follow each other (band 1's
// lines come first), each line holds every band's line in turn (the others
// are skipped like suffix bytes), or each sample holds every band's value in
// turn (every bands-th value is band 1's). False, refused, when the lines
// would be too long to read.
bool setBandLayout(FileDescription& d, BandOrder order, int bands) {
    d.bands = bands;
    if (order == BandOrder::LineInterleaved) {
        // The cast makes the product 64-bit, since bands times samples times bytes can pass the
        // range of an int before the limit is tested. Three bands of 1000 two-byte samples give 2
        // * 1000 * 2 = 4000 bytes to skip after band 1's part of a line. The sample format must be
        // set by now, because bytes() is taken from it.
        const std::int64_t others =
            static_cast<std::int64_t>(bands - 1) * d.samples * d.sample.bytes();
        if (others > kMaxLineSkipBytes) {
            d.kind = FileKind::Refused;
            d.reason = std::to_string(bands) + " bands of " + std::to_string(d.samples) +
                       " samples in each line are more than ORN reads";
            return false;
        }
        // Added to the suffix, not assigned, so that bytes from LINE_SUFFIX_BYTES still count.
        // That keyword has to be read before the bands for this to hold.
        d.suffixBytes += static_cast<int>(others);
    } else if (order == BandOrder::SampleInterleaved) {
        // With 3 bands, values 0, 3, 6 and so on of a line belong to band 1. Sequential bands need
        // neither a step nor a skip, as band 1's lines come first.
        d.sampleStep = bands;
    }
    d.notes.push_back("shows band 1 of " + std::to_string(bands));
    return true;
}

// The value of a pointer as written, for messages.
std::string pointerText(const PdsLabel& label, const std::string& name) {
    for (const LabelStatement& s : label.statements) {
        // The keyword is one character longer than the name because it starts with the pointer's
        // caret; the comparison skips that character.
        if (s.keyword.size() == name.size() + 1 && s.keyword.compare(1, name.size(), name) == 0) {
            return s.value.raw;
        }
    }
    return std::string();
}

// Fills the uncompressed frame's layout from the label; sets the refusal
// reason when the label describes something ORN does not read.
}  // namespace

// Works through the label in steps that build on each other: encoding, frame size, sample format,
// bytes around a line, bands, then the image's offset. Each early return leaves the kind Refused
// with a reason, while fields filled by earlier steps stay set. The record type, record size and
// label place in `d` must be known before the call.
void DescribeUncompressed(FileDescription& d, const std::vector<LabelPointer>& pointers) {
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
    const LabelPointer* image = imagePointerOf(label, pointers);
    // Either LINES or an image pointer is enough to go on; only a label with neither is taken to
    // describe some other object.
    if (imageKeyword(label, "LINES") == nullptr && image == nullptr) {
        d.kind = FileKind::Refused;
        d.reason = otherObjectReason(label);
        return;
    }
    std::string refusal;
    const FrameSize size = frameSizeOf(label, &refusal, &d.notes);
    // A reason given by frameSizeOf goes before the general message, which serves when the size is
    // simply not stated.
    if (!refusal.empty() || !size.stated) {
        d.kind = FileKind::Refused;
        d.reason = refusal.empty() ? "the label does not give the image's LINES and LINE_SAMPLES"
                                   : refusal;
        return;
    }
    d.lines = size.lines;
    d.samples = size.samples;

    // A label without SAMPLE_BITS means 8-bit samples; one that states something other than a
    // number is refused.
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
    // Real and complex types are refused whatever their size. Past this point `bits` is 8 or 16,
    // which the later casts and the untyped case rely on.
    if (real || (bits != 8 && bits != 16)) {
        d.sampleBits = static_cast<int>(bits);
        d.kind = FileKind::Refused;
        d.reason = "samples are " +
                   (d.sampleType.empty() ? std::string("integers") : "\"" + d.sampleType + "\"") +
                   " of " + std::to_string(bits) + " bits, which ORN does not read";
        return;
    }
    if (d.sampleType.empty()) {
        // A single byte can be read without a type, but 16-bit samples depend on a byte order and
        // sign that nothing else here supplies.
        if (bits != 8) {
            d.kind = FileKind::Refused;
            d.reason = "the label gives 16-bit samples without their SAMPLE_TYPE";
            return;
        }
        d.sampleType = "UNSIGNED_INTEGER";
    }
    if (!sampleFormatOf(d.sampleType, static_cast<int>(bits), &d.sample)) {
        d.sampleBits = static_cast<int>(bits);
        d.kind = FileKind::Refused;
        d.reason = "samples are \"" + d.sampleType + "\", which ORN does not read";
        return;
    }
    if (d.sample.bits == 8 && d.sample.isSigned) {
        // Instruments store 8-bit integers unsigned whatever type the label
        // gives them, and every other reader takes them so.
        d.sample.isSigned = false;
        d.notes.push_back("8-bit samples typed " + d.sampleType + " are read as unsigned");
    }

    std::int64_t value = 0;
    for (auto [keyword, field] : {std::pair{"LINE_PREFIX_BYTES", &d.prefixBytes},
                                  std::pair{"LINE_SUFFIX_BYTES", &d.suffixBytes}}) {
        // An absent keyword leaves the field as it was. The range test comes before the cast, so a
        // negative or huge count never reaches the int.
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
        // One band needs no layout of its own, so its storage type is not even looked at.
        if (integerOf(s, &value) && value > 1) {
            const LabelStatement* storage = imageKeyword(label, "BAND_STORAGE_TYPE");
            // Blanks, quotes and underscores alike; none stated is band sequential.
            const std::string how =
                storage != nullptr ? normalisedWords(valueWords(storage->value)) : "";
            const BandOrder order = bandOrderOf(how);
            // The band count is limited here, before it is cast to int and multiplied in
            // setBandLayout.
            if (order == BandOrder::Unknown || value > kMaxBands) {
                d.kind = FileKind::Refused;
                d.reason =
                    std::to_string(value) + " bands stored as " + how + ", which ORN does not read";
                return;
            }
            if (!setBandLayout(d, order, static_cast<int>(value))) {
                return;
            }
        }
    }

    // Where line 1 starts.
    const bool variable = d.recordType == "VARIABLE_LENGTH";
    if (image != nullptr && image->target.valid) {
        if (image->target.inBytes) {
            // Pointer locations count from 1: byte 1025 is offset 1024.
            d.imageOffset = image->target.location - 1;
        } else if (!image->target.file.empty() && image->target.location == 1) {
            // The first place of a named file is its start whatever the record size, so this case
            // is tested before the ones that need fixed records or RECORD_BYTES.
            d.imageOffset = 0;
        } else if (variable) {
            d.kind = FileKind::Refused;
            d.reason = "the label counts variable-length records, which cannot place the image";
            return;
        } else if (d.recordBytes > 0) {
            // Records count from 1 too: record 3 of 512-byte records starts at 2 * 512 = 1024.
            d.imageOffset = (image->target.location - 1) * d.recordBytes;
        } else {
            d.kind = FileKind::Refused;
            d.reason = "^IMAGE counts records, but the label gives no RECORD_BYTES";
            return;
        }
    } else if (image != nullptr) {
        // A pointer that is there but unreadable is refused; falling through to the cases below
        // would place the image as if the label had no pointer.
        d.kind = FileKind::Refused;
        d.reason = "^" + image->name + " = " + pointerText(label, image->name) +
                   " cannot be read as a place";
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
    // A location of 0 gets here as -1, or as minus one record. Such an offset comes from a
    // pointer, which is why the message can use `image`.
    if (d.imageOffset < 0) {
        d.kind = FileKind::Refused;
        d.reason =
            "^" + image->name + " = " + pointerText(label, image->name) + " lies before the file";
        return;
    }
    d.kind = FileKind::Uncompressed;
}
