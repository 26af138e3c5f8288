// PGM writer.
#include "pgmwriter.h"

namespace pdsexport {
namespace {

constexpr int kMaxval8 = 255;
constexpr int kMaxval16 = 65535;

void appendText(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// Each label line as "# line" LF. PGM readers end a comment at CR or LF, so
// both end a comment line here and neither is kept inside one.
void appendLabelComments(Bytes& out, const std::string& label) {
    std::size_t i = 0;
    while (i < label.size()) {
        appendText(out, "# ");
        while (i < label.size() && label[i] != '\r' && label[i] != '\n') {
            out.push_back(static_cast<std::uint8_t>(label[i++]));
        }
        // Written even when the label's last line has no ending, since otherwise the width and
        // height would become part of the comment.
        out.push_back('\n');
        // Taking a CR and then an LF makes CR LF one line end: "A" CR LF "B" CR "C" gives three
        // comment lines, while LF CR gives an empty one between.
        if (i < label.size() && label[i] == '\r') {
            ++i;
        }
        if (i < label.size() && label[i] == '\n') {
            ++i;
        }
    }
}

}  // namespace

Bytes EncodePgm(const ExportFrame& frame, bool labelAsComments, std::string* error) {
    if (!CheckFrame(frame, error)) {
        return {};
    }
    Bytes out;
    const std::size_t rowBytes = RowBytes(frame);
    // Only an estimate: a label of bare LFs grows to three bytes for each one, and the vector then
    // reallocates.
    out.reserve(rowBytes * static_cast<std::size_t>(frame.height) + 64 +
                (labelAsComments ? frame.label.size() * 2 : 0));
    appendText(out, "P5\n");
    if (labelAsComments) {
        appendLabelComments(out, frame.label);
    }
    // PGM has no signed samples, so with 8 bits -128 is stored as 0 and 127 as 255.
    if (frame.isSigned) {
        appendText(out, frame.bits == 8 ? "# signed samples stored plus 128\n"
                                        : "# signed samples stored plus 32768\n");
    }
    // The samples start right after the LF behind maxval, so comments must come before this.
    appendText(out, std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n" +
                        std::to_string(frame.bits == 8 ? kMaxval8 : kMaxval16) + "\n");
    const std::size_t header = out.size();
    out.resize(header + rowBytes * static_cast<std::size_t>(frame.height));
    for (int y = 0; y < frame.height; ++y) {
        UnsignedBigEndianRow(frame, y,
                             out.data() + header + rowBytes * static_cast<std::size_t>(y));
    }
    return out;
}

}  // namespace pdsexport
