// What a label states about its image, read the same way wherever it is asked:
// the frame's size, its encoding, the objects its pointers place, a value's
// words. The file description and the compressed layout build on these, and
// so may the catalog. No Qt here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdslabel.h"

namespace pds {

// A value's words: the text of quoted values, literals and symbols, the value
// as written otherwise.
std::string valueWords(const LabelValue& value);

// "KEYWORD = value" as the label writes it, for messages.
std::string statedText(const LabelStatement& statement);

// The image object's name: IMAGE, or else the first object named as an image
// (RDN_IMAGE, L0_IMAGE, ...) that gives its LINES; "IMAGE" when there is none.
std::string imageObjectName(const PdsLabel& label);

// A keyword of the image object; null when the label has none.
const LabelStatement* imageKeyword(const PdsLabel& label, const char* keyword);

// Why a label without an image is not read, naming what it describes: "a
// spectral cube (SPECTRAL_QUBE), which ORN does not read", a table, or
// "the label describes no image".
std::string otherObjectReason(const PdsLabel& label);

// The statement's value when it is an integer; false (and `out` untouched)
// when there is no statement or its value is not an integer.
bool integerOf(const LabelStatement* statement, std::int64_t* out);

// The frame's size from LINES and LINE_SAMPLES. `stated` is false when the
// label gives none, when they cannot be used (a note says why) or when the
// frame is larger than kMaxFrameSide on a side (`refusal` says so).
struct FrameSize {
    int lines = 0;
    int samples = 0;
    bool stated = false;
};
FrameSize frameSizeOf(const PdsLabel& label, std::string* refusal, std::vector<std::string>* notes);

// The ENCODING_TYPE that speaks for the image: the image object's, or a
// top-level one when the label has no image object; null when there is none.
// One inside another object (a table's) says nothing of the image.
const LabelStatement* encodingOf(const PdsLabel& label);
// Whether the encoding names the compressed frames' Huffman first-difference
// coding (its words HUFFMAN, FIRST and DIFFERENCE in any order), or no coding
// at all. Blanks, hyphens and underscores count alike, and letter case does
// not count.
bool isHuffman(const LabelStatement& encoding);
bool isNoEncoding(const LabelStatement& encoding);
// Why a frame of any other encoding is not read, in words.
std::string otherEncodingReason(const LabelStatement& encoding);

// The image's encoding as far as it can be trusted. A value that cannot be
// read cleanly as one name (a record cut by a zero byte, a value taken from
// the next line, bytes that are not a name's) counts as not stated; a clean
// name within two letters of the Huffman coding's name is a damaged spelling
// of it. Either way `note` says so.
enum class EncodingKind { NotStated, Huffman, NoEncoding, Other };
struct ImageEncoding {
    EncodingKind kind = EncodingKind::NotStated;
    const LabelStatement* statement = nullptr;  // the statement read; null when there is none
    std::string name;                           // its words when they were used; "" otherwise
    std::string note;                           // "" when the value read cleanly as itself
};
ImageEncoding imageEncodingOf(const PdsLabel& label);

// A pointer of the label's top level.
struct LabelPointer {
    std::string name;  // without the "^"
    PointerTarget target;
};
// Every pointer of the label's top level and of its FILE objects, in label
// order.
std::vector<LabelPointer> pointersOf(const PdsLabel& label);
// The pointer to the image: ^IMAGE, or else the one named after the image
// object (^RDN_IMAGE); null when there is none.
const LabelPointer* imagePointerOf(const PdsLabel& label,
                                   const std::vector<LabelPointer>& pointers);
// The first of `pointers` named `name` (without "^"); null when none is.
const LabelPointer* pointerNamed(const std::vector<LabelPointer>& pointers,
                                 const std::string& name);

}  // namespace pds
