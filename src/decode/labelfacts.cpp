// What a label states about its image: frame size, encoding, pointers.
#include "labelfacts.h"

#include <algorithm>
#include <iterator>

#include "asciitext.h"
#include "pdsformat.h"

namespace pds {
namespace {

constexpr char kHuffman[] = "HUFFMAN_FIRST_DIFFERENCE";
const char* const kNoEncoding[] = {"NONE", "N/A", "UNCOMPRESSED", "UNK", ""};

// Blanks, hyphens and underscores alike: "HUFFMAN FIRST DIFFERENCE" is the
// same encoding.
std::string normalisedName(const std::string& words) {
    std::string out;
    for (char c : asciiUpperCopy(words)) {
        out += (c == ' ' || c == '-') ? '_' : c;
    }
    const auto first = out.find_first_not_of('_');
    const auto last = out.find_last_not_of('_');
    return first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
}

}  // namespace

std::string valueWords(const LabelValue& value) {
    switch (value.kind) {
        case ValueKind::Text:
        case ValueKind::Symbol:
        case ValueKind::Literal:
            return value.text;
        default:
            return value.raw;
    }
}

std::string imageObjectName(const PdsLabel& label) {
    if (label.findObject("IMAGE") != nullptr) {
        return "IMAGE";
    }
    // RDN_IMAGE, L0_IMAGE, ...: an object named as an image that has lines.
    for (const LabelObject& o : label.objects) {
        const std::string& n = o.name;
        if (!o.group && n.size() > 6 && n.compare(n.size() - 6, 6, "_IMAGE") == 0 &&
            label.findIn(n, "LINES") != nullptr) {
            return n;
        }
    }
    return "IMAGE";
}

const LabelStatement* imageKeyword(const PdsLabel& label, const char* keyword) {
    return label.findIn(imageObjectName(label), keyword);
}

std::string otherObjectReason(const PdsLabel& label) {
    for (const LabelObject& o : label.objects) {
        if (o.group || o.name == "FILE") {
            continue;
        }
        const std::string& n = o.name;
        const auto endsWith = [&n](const char* tail) {
            const std::size_t k = std::char_traits<char>::length(tail);
            return n.size() >= k && n.compare(n.size() - k, k, tail) == 0;
        };
        if (endsWith("QUBE")) {
            return "a spectral cube (" + n + "), which ORN does not read";
        }
        if (endsWith("TABLE")) {
            return "a table (" + n + "), which ORN does not read";
        }
        if (n == "SPECTRUM" || endsWith("_SPECTRUM")) {
            return "a spectrum (" + n + "), which ORN does not read";
        }
    }
    return "the label describes no image";
}

bool integerOf(const LabelStatement* s, std::int64_t* out) {
    if (s == nullptr || s->value.kind != ValueKind::Integer) {
        return false;
    }
    *out = s->value.integer;
    return true;
}

std::string statedText(const LabelStatement& s) {
    return s.keyword + " = " + s.value.raw;
}

FrameSize frameSizeOf(const PdsLabel& label, std::string* refusal,
                      std::vector<std::string>* notes) {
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
            notes->push_back(statedText(*linesAt) + " is not a number of lines");
        }
        if (samplesAt != nullptr && !samplesOk) {
            notes->push_back(statedText(*samplesAt) + " is not a number of samples");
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

const LabelStatement* encodingOf(const PdsLabel& label) {
    if (const LabelStatement* s = imageKeyword(label, "ENCODING_TYPE")) {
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
    return "encoded as \"" + valueWords(encoding.value) + "\", which ORN does not read";
}

bool isHuffman(const LabelStatement& encoding) {
    return normalisedName(valueWords(encoding.value)) == kHuffman;
}

bool isNoEncoding(const LabelStatement& encoding) {
    const std::string name = normalisedName(valueWords(encoding.value));
    return std::any_of(std::begin(kNoEncoding), std::end(kNoEncoding),
                       [&name](const char* none) { return name == none; });
}

std::vector<LabelPointer> pointersOf(const PdsLabel& label) {
    std::vector<LabelPointer> out;
    for (const LabelStatement& s : label.statements) {
        // At the top level, or in an OBJECT = FILE that describes one file of several.
        if ((s.object.empty() || s.object == "FILE") && s.keyword.size() > 1 &&
            s.keyword[0] == '^') {
            out.push_back({s.keyword.substr(1), pds::ReadPointer(s.value)});
        }
    }
    return out;
}

const LabelPointer* imagePointerOf(const PdsLabel& label,
                                   const std::vector<LabelPointer>& pointers) {
    if (const LabelPointer* image = pointerNamed(pointers, "IMAGE")) {
        return image;
    }
    const std::string name = imageObjectName(label);
    return name == "IMAGE" ? nullptr : pointerNamed(pointers, name);
}

const LabelPointer* pointerNamed(const std::vector<LabelPointer>& pointers,
                                 const std::string& name) {
    for (const LabelPointer& p : pointers) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}

}  // namespace pds
