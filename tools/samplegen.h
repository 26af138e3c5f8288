// The bundled sample volume: a dozen synthetic planetary frames with labels
// of our own, rendered procedurally and encoded with the test encoder, and
// beside them four files in other volumes' layouts (a larger frame, its browse
// copy, a 16-bit frame and its detached label). Nothing in them comes from a
// real data volume.
#pragma once

#include <string>
#include <vector>

#include "pdsencoder.h"

namespace samplegen {

struct SampleFrame {
    std::string fileName;  // the name in the volume, extension included
    pdsenc::Image image;
    std::vector<std::string> label;  // keyword = value records, without "END"
};

// Every frame of the volume, in a fixed order; the same on every run.
std::vector<SampleFrame> SampleVolume();

// A file of the volume in another layout, whole.
struct SampleFile {
    std::string fileName;
    pdsenc::Bytes bytes;
};

// Files in the layouts of other volumes, beside the frames above: a larger
// compressed frame placed by its label's pointers (1204 x 1056, a line header
// table before the image), its uncompressed browse copy in fixed-length
// records, and a 16-bit uncompressed frame with its label in a file of its own.
std::vector<SampleFile> SampleVolumeExtras();

}  // namespace samplegen
