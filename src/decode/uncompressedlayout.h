// The layout of an uncompressed frame from its PDS label (the file
// description's second half, after the label is found). No Qt here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "labelfacts.h"
#include "pdsfile.h"

// Bands of one frame, and the bytes skipped around each line (prefix, suffix
// and the other bands of a line-interleaved frame).
constexpr int kMaxBands = 65536;
constexpr std::int64_t kMaxLineSkipBytes = 64 * 1024 * 1024;

// How the bands of a frame follow each other.
enum class BandOrder { Sequential, LineInterleaved, SampleInterleaved, Unknown };

// Upper case, with blanks and hyphens as underscores: "BAND SEQUENTIAL",
// "band_sequential" and "Band-Sequential" are one name.
std::string normalisedWords(const std::string& words);

// The order a normalised name gives (BAND_SEQUENTIAL, BSQ, LINE_INTERLEAVED,
// BIL, SAMPLE_INTERLEAVED, BIP; none is band sequential).
BandOrder bandOrderOf(const std::string& how);

// Fills the uncompressed frame's layout from the label in `d` and its
// pointers; sets the refusal reason when the label describes something ORN
// does not read.
void DescribeUncompressed(FileDescription& d, const std::vector<pds::LabelPointer>& pointers);
