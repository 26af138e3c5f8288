// Where the records of a compressed file lie and how large its frame is, as
// its label records state them. No Qt here: the record reader builds on this
// and the label reader alone, without the file description.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdsformat.h"
#include "pdslabel.h"

// Where the records of a compressed file lie and how large its frame is, as
// its label states them. Where the label says nothing, the fixed sequence and
// the 800 x 800 frame hold.
struct CompressedLayout {
    int lines = kImageHeight;
    int samples = kImageWidth;
    // Pointers to the encoding histogram and the image: a 1-based record
    // number, or a 1-based byte number when inBytes; 0 when the label gives
    // none, and the object follows the one before it as in the fixed sequence.
    std::int64_t encodingAt = 0;
    bool encodingInBytes = false;
    int encodingRecords = kHistogramRecords;
    std::int64_t imageAt = 0;
    bool imageInBytes = false;
    std::string refusal;             // non-empty: the file is not to be decoded
    std::vector<std::string> notes;  // pointers and sizes that could not be used
    // Label values that were damaged and were read otherwise (ENCODING_TYPE):
    // part of the file's damage.
    std::vector<std::string> labelDamage;
    // Whether LINES and LINE_SAMPLES gave the size above. Without pointers the
    // records are the fixed sequence, and the decoder keeps a stated size only
    // where the line records agree with it.
    bool sizeStated = false;

    bool byPointers() const { return encodingAt > 0 || imageAt > 0; }
    // The encoding histogram in the three records of the fixed sequence, each
    // in its own slot of the table: the fixed sequence, and pointers that give
    // it three records as the fixed sequence does.
    bool histogramInSlots() const {
        return encodingAt == 0 || (!encodingInBytes && encodingRecords == kHistogramRecords);
    }
};

// The label records of a compressed file read as a label: `ended` when an
// "END" record closed them (it is not part of their text).
pds::PdsLabel ParseLabelRecords(const std::string& labelText, bool ended);

// The record layout of a compressed file, as its label states it.
CompressedLayout CompressedLayoutOf(const pds::PdsLabel& label);
