// What is wrong with a decoded file, in words. The browser's hints, the label
// panels of the browser and the viewer, and the converter's report all take
// their words from here, so a fault reads the same wherever it is shown.
#pragma once

#include <string>
#include <vector>

#include "pdsreader.h"

// One phrase per fault, in a fixed order; empty for a sound file. Lines are
// counted from 1 in the phrases.
std::vector<std::string> DescribeDamage(const DecodeReport& report);

// The phrases joined with "; "; empty for a sound file.
std::string DamageSummary(const DecodeReport& report);

// Whether nothing of the picture came from the file: no line record was
// decoded, or there was no code table, so every line gave its first pixel at
// most. Such a file is not a converted picture.
bool NothingDecoded(const DecodeReport& report);
