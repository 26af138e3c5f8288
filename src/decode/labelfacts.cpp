// What a label states about its image: frame size, encoding, pointers.
#include "labelfacts.h"

#include <algorithm>
#include <iterator>

#include "asciitext.h"
#include "pdsformat.h"

namespace pds {
namespace {

// Only the note in imageEncodingOf quotes this spelling. Matching goes by the word lists in
// huffmanWords and nearHuffman, so a change here does not change what is recognised.
constexpr char kHuffman[] = "HUFFMAN_FIRST_DIFFERENCE";
// Compared with the result of normalisedName, so an entry must be in upper case and hold no blank
// or hyphen, or it could never match. The slash of N/A passes through unchanged.
const char* const kNoEncoding[] = {"NONE", "N/A", "UNCOMPRESSED", "UNK", ""};

// Blanks, hyphens and underscores alike: "HUFFMAN FIRST DIFFERENCE" is the
// same encoding.
std::string normalisedName(const std::string& words) {
    std::string out;
    for (char c : asciiUpperCopy(words)) {
        out += (c == ' ' || c == '-') ? '_' : c;
    }
    // Separators at the ends are dropped, those inside stay one for one: " none " becomes "_NONE_"
    // and then "NONE", while two blanks between words stay two underscores.
    const auto first = out.find_first_not_of('_');
    const auto last = out.find_last_not_of('_');
    return first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
}

// The name's words, split at blanks, hyphens and underscores, upper case.
std::vector<std::string> nameWords(const std::string& words) {
    std::vector<std::string> out;
    std::string word;
    // The blank added at the end closes the last word, so no separate push is needed after the
    // loop. Runs of separators give no empty words.
    for (char c : asciiUpperCopy(words) + " ") {
        if (c == ' ' || c == '-' || c == '_' || c == '\t') {
            if (!word.empty()) {
                out.push_back(word);
                word.clear();
            }
        } else {
            word += c;
        }
    }
    return out;
}

// The words of the Huffman coding's name, in any order.
bool huffmanWords(std::vector<std::string> words) {
    // Sorting removes the order of the words, so the list below must itself stay in alphabetical
    // order. An extra, missing or repeated word makes the vectors differ.
    std::sort(words.begin(), words.end());
    return words == std::vector<std::string>{"DIFFERENCE", "FIRST", "HUFFMAN"};
}

// Letters to change, insert or remove to make one text the other.
std::size_t editDistance(const std::string& a, const std::string& b) {
    // One row of the usual distance table is enough: after pass i, row[j] is the distance between
    // the first i letters of `a` and the first j of `b`.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // `diagonal` holds the previous row's value at j - 1, which the loop has already
        // overwritten. For "AB" against "B" the row goes from 0 1 to 1 1 to 2 1, so the distance
        // is 1.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Whether a name within two letters of the Huffman coding's name, its words
// in any order, is a damaged spelling of it.
bool nearHuffman(const std::vector<std::string>& words) {
    // Joined without separators, so a lost one costs nothing: "HUFFMANFIRST DIFFERENCE" has only
    // two words and fails huffmanWords, yet its distance here is 0.
    std::string joined;
    for (const std::string& w : words) {
        joined += w;
    }
    // Must start in alphabetical order: next_permutation stops after the last ordering, so a later
    // start would skip some of the six.
    std::vector<std::string> order = {"DIFFERENCE", "FIRST", "HUFFMAN"};
    do {
        // "HUFMAN_FIRST_DIFERENCE" lacks two letters and is accepted; a third missing letter would
        // make it another encoding.
        if (editDistance(joined, order[0] + order[1] + order[2]) <= 2) {
            return true;
        }
    } while (std::next_permutation(order.begin(), order.end()));
    return false;
}

// A value that reads as one name: a bare word, or quoted text on one line,
// of letters, digits, blanks and the marks names use.
bool cleanName(const LabelValue& value) {
    if (value.kind != ValueKind::Symbol && value.kind != ValueKind::Text &&
        value.kind != ValueKind::Literal) {
        return false;
    }
    // The length limit also bounds the work editDistance does on a value from the label.
    if (value.text.empty() || value.text.size() > 64) {
        return false;
    }
    return std::all_of(value.text.begin(), value.text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
               u == ' ' || u == '_' || u == '-' || u == '/' || u == '.';
    });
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

// The fallback "IMAGE" is also returned when no such object exists, so a caller that needs to know
// must ask findObject, as encodingOf does.
std::string imageObjectName(const PdsLabel& label) {
    if (label.findObject("IMAGE") != nullptr) {
        return "IMAGE";
    }
    // RDN_IMAGE, L0_IMAGE, ...: an object named as an image that has lines.
    for (const LabelObject& o : label.objects) {
        const std::string& n = o.name;
        // The size test refuses a bare "_IMAGE" and keeps the subtraction from wrapping below
        // zero.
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
    // The first object of a recognised kind decides; objects of other kinds are passed over, not
    // taken as the answer.
    for (const LabelObject& o : label.objects) {
        if (o.group || o.name == "FILE") {
            continue;
        }
        const std::string& n = o.name;
        const auto endsWith = [&n](const char* tail) {
            const std::size_t k = std::char_traits<char>::length(tail);
            // The length is tested first because n.size() - k is unsigned: for a name shorter than
            // the tail it would wrap, and compare would throw.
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
    // Neither keyword is present, so nothing is noted; notes are for values that are there but
    // cannot be used.
    if (linesAt == nullptr && samplesAt == nullptr) {
        return size;
    }
    std::int64_t lines = 0;
    std::int64_t samples = 0;
    const bool linesOk = integerOf(linesAt, &lines) && lines > 0;
    const bool samplesOk = integerOf(samplesAt, &samples) && samples > 0;
    // Several notes can come from one label: LINES = 0 without LINE_SAMPLES gives both the note on
    // LINES and the one on the missing side.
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
    // Tested on the 64-bit values, before the casts to int: 4294967297 could otherwise narrow to 1
    // and pass as a tiny frame.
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
    const std::string image = imageObjectName(label);
    // Once the image object exists, its answer is final, even when it is null; the lookup below is
    // not tried then.
    if (label.findObject(image) != nullptr) {
        return label.findIn(image, "ENCODING_TYPE");
    }
    return label.find("ENCODING_TYPE");
}

ImageEncoding imageEncodingOf(const PdsLabel& label) {
    ImageEncoding encoding;
    encoding.statement = encodingOf(label);
    if (encoding.statement == nullptr) {
        return encoding;
    }
    const LabelStatement& s = *encoding.statement;
    // A value the label reader had to take from a later line (the keyword's
    // own line ended right after "=") is not this statement's value.
    const bool ownLine = s.valueLine == s.line &&
                         std::none_of(label.problems.begin(), label.problems.end(),
                                      [&s](const LabelProblem& p) { return p.line == s.line; });
    // Any problem reported on the statement's line counts against the value, whatever the problem
    // is about.
    if (!cleanName(s.value) || !ownLine) {
        // The value may have run on over the records after it: only its start is quoted.
        // Bytes that are not text show as "?".
        constexpr std::size_t kQuoted = 32;
        std::string raw = s.value.raw.substr(0, kQuoted);
        for (char& c : raw) {
            const auto u = static_cast<unsigned char>(c);
            c = u >= 0x20 && u < 0x7F ? c : '?';
        }
        if (s.value.raw.size() > kQuoted) {
            raw += "...";
        }
        // `kind` stays NotStated and `name` empty, but `statement` remains set, so a non-null
        // statement does not mean that its value was used.
        encoding.note = s.keyword + " = " + raw + " cannot be read as a name; taken as not stated";
        return encoding;
    }
    encoding.name = s.value.text;
    // The exact test comes before nearHuffman, which accepts the correct name too, at distance 0,
    // and would add a note about damage to it.
    if (isHuffman(s)) {
        encoding.kind = EncodingKind::Huffman;
    } else if (isNoEncoding(s)) {
        encoding.kind = EncodingKind::NoEncoding;
    } else if (nearHuffman(nameWords(s.value.text))) {
        encoding.kind = EncodingKind::Huffman;
        encoding.note = statedText(s) + " read as a damaged spelling of " + kHuffman;
    } else {
        encoding.kind = EncodingKind::Other;
    }
    return encoding;
}

std::string otherEncodingReason(const LabelStatement& encoding) {
    return "encoded as \"" + valueWords(encoding.value) + "\", which ORN does not read";
}

bool isHuffman(const LabelStatement& encoding) {
    return huffmanWords(nameWords(valueWords(encoding.value)));
}

bool isNoEncoding(const LabelStatement& encoding) {
    const std::string name = normalisedName(valueWords(encoding.value));
    return std::any_of(std::begin(kNoEncoding), std::end(kNoEncoding),
                       [&name](const char* none) { return name == none; });
}

std::vector<LabelPointer> pointersOf(const PdsLabel& label) {
    std::vector<LabelPointer> out;
    // A lone "^" is left out because its name would be empty. Pointers inside objects other than
    // FILE are skipped.
    for (const LabelStatement& s : label.statements) {
        // At the top level, or in an OBJECT = FILE that describes one file of several.
        if ((s.object.empty() || s.object == "FILE") && s.keyword.size() > 1 &&
            s.keyword[0] == '^') {
            out.push_back({s.keyword.substr(1), pds::ReadPointer(s.value)});
        }
    }
    return out;
}

// ^IMAGE wins even when the image object has another name. The result points into `pointers`, so
// it is valid only while that vector lives and is not changed.
const LabelPointer* imagePointerOf(const PdsLabel& label,
                                   const std::vector<LabelPointer>& pointers) {
    if (const LabelPointer* image = pointerNamed(pointers, "IMAGE")) {
        return image;
    }
    const std::string name = imageObjectName(label);
    // For "IMAGE" the search above has already failed, so it is not repeated.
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
