// The bundled sample volume: a dozen synthetic planetary frames with labels
// of our own, rendered procedurally and encoded with the test encoder.
// Nothing in them comes from a real data volume.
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

}  // namespace samplegen
