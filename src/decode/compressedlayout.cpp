// The record layout of a compressed file, from its label records.
#include "compressedlayout.h"

#include <algorithm>

#include "labelfacts.h"

namespace {

using pds::FrameSize;
using pds::frameSizeOf;
using pds::imageKeyword;
using pds::integerOf;
using pds::LabelPointer;
using pds::LabelStatement;
using pds::otherEncodingReason;
using pds::pointerNamed;
using pds::pointersOf;

// The encoding histogram runs up to the next object its label places, but
// never over more records than this.
constexpr int kMaxEncodingRecords = 64;

}  // namespace

// Puts the closing record back for the parser, so that it sees the END that was read. When ended
// is false the text goes in as it stands.
pds::PdsLabel ParseLabelRecords(const std::string& labelText, bool ended) {
    // The "END" record is not part of the label's text, but it did end it.
    return ended ? pds::ParseLabel(labelText + "END\r\n") : pds::ParseLabel(labelText);
}

// Starts from the defaults of the struct and replaces only what the label states. Encoding, sample
// bits and frame size are checked in turn, and the first to refuse returns at once with the
// pointers unread, so look at refusal before using the places. A pointer that cannot be used
// leaves a note and the default place.
CompressedLayout CompressedLayoutOf(const pds::PdsLabel& label) {
    CompressedLayout layout;
    if (label.statements.empty()) {
        return layout;
    }
    const pds::ImageEncoding encoding = pds::imageEncodingOf(label);
    if (encoding.kind == pds::EncodingKind::Other) {
        // Relies on imageEncodingOf setting statement whenever the kind is Other.
        layout.refusal = otherEncodingReason(*encoding.statement);
        return layout;
    }
    if (!encoding.note.empty()) {
        layout.labelDamage.push_back(encoding.note);
    }
    // A missing SAMPLE_BITS, or one that is no integer, passes as 8; a stated 16 is refused.
    std::int64_t bits = 8;
    if (const LabelStatement* s = imageKeyword(label, "SAMPLE_BITS")) {
        if (integerOf(s, &bits) && bits != 8) {
            layout.refusal =
                "compressed samples of " + std::to_string(bits) + " bits, which ORN does not read";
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
        layout.sizeStated = true;
    }

    const std::vector<LabelPointer> pointers = pointersOf(label);
    // Places count from 1 and 0 means "none" in the layout, so a location below 1 is turned away.
    // An absent pointer is no fault and leaves no note.
    const auto usable = [&layout](const LabelPointer* p) {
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
    const LabelPointer* histogram = pointerNamed(pointers, "ENCODING_HISTOGRAM");
    if (usable(histogram)) {
        layout.encodingAt = histogram->target.location;
        layout.encodingInBytes = histogram->target.inBytes;
        // Its records run up to the next object the label places after it.
        std::int64_t next = 0;
        // Finds the nearest place after the histogram, whatever the order of the pointers. Places
        // in another file or in the other unit cannot be compared and are passed over.
        for (const LabelPointer& p : pointers) {
            if (p.target.valid && p.target.file.empty() &&
                p.target.inBytes == layout.encodingInBytes &&
                p.target.location > layout.encodingAt && (next == 0 || p.target.location < next)) {
                next = p.target.location;
            }
        }
        // 0 means the length is not known: nothing follows, or the place is in bytes. A histogram
        // at record 5 with the image at 8 gets 3 records; with the next object at 100, the 95
        // between are cut to 64.
        layout.encodingRecords = next == 0 || layout.encodingInBytes
                                     ? 0
                                     : static_cast<int>(std::min<std::int64_t>(
                                           next - layout.encodingAt, kMaxEncodingRecords));
    }
    const LabelPointer* image = pointerNamed(pointers, "IMAGE");
    if (usable(image)) {
        layout.imageAt = image->target.location;
        layout.imageInBytes = image->target.inBytes;
    }
    return layout;
}
