// Labels of the kinds data volumes carry, for the label reader's tests, its
// benchmark and its fuzzer's corpus. Each follows the layout the volumes
// document (shared/VOLUMES.md); the products, times and notes are invented.
#pragma once

#include <string>
#include <vector>

namespace pdsenc {

// An outer-planet compressed frame: 39 label records and the END record make
// LABEL_RECORDS = 40; then 2 image histogram records, 3 encoding histogram
// records, 1 engineering record and 800 line records. Records without END,
// as FileParts::label holds them.
std::vector<std::string> OuterPlanetFrameLabel();

// A Mars orbiter compressed frame: 59 label records and the END record make
// LABEL_RECORDS = 60; image histogram at record 61, encoding histogram at 62
// (two records), engineering table at 64, line header table at 65 (1056
// records), image at 1121 (1056 records): 2176 records. Without END.
std::vector<std::string> MarsFrameLabel();

// Label records as the decoder gives them: each line ended by CR LF, with a
// last line "END" when `withEnd`.
std::string JoinRecords(const std::vector<std::string>& records, bool withEnd);

// A browse image's attached label: lines of 78 characters and CR LF, END, then
// blanks up to the end of its 7 records of 300 bytes.
constexpr int kBrowseRecordBytes = 300;
constexpr int kBrowseLabelRecords = 7;
std::string BrowseImageLabel();

// A detached label (.LBL) of an uncompressed 16-bit frame, lines ended by LF,
// naming its data file.
std::string DetachedImageLabel();

}  // namespace pdsenc
