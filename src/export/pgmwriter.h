// PGM writer (netpbm's binary grey map), with the label as comment lines when
// asked for.
//
// File layout:
//
//   "P5" LF
//   "# " label line LF      one for each label line, only when asked for; line
//                           ends (CR LF, LF, a lone CR) end the comment line
//   "# " note LF            for signed frames: how samples were shifted
//   width " " height LF     decimal
//   maxval LF               255 for 8-bit samples, 65535 for 16-bit ones
//   rows                    top row first; a sample is one byte, or two with the
//                           most significant first (as PGM requires)
//
// Without comments the file is exactly what the converter has always written
// for 8-bit frames.
#pragma once

#include <string>

#include "exportframe.h"

namespace pdsexport {

// The whole PGM file of `frame`; empty, with the reason in `error` (when
// given), for a frame CheckFrame refuses.
Bytes EncodePgm(const ExportFrame& frame, bool labelAsComments, std::string* error = nullptr);

}  // namespace pdsexport
