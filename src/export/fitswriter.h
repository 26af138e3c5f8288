// FITS writer: the frame as the primary HDU, upright in FITS viewers, with the
// PDS label's keywords as header cards and the whole label, recoverable byte
// for byte, as COMMENT cards; written by cfitsio into memory.
//
// File layout (blocks of 2,880 bytes; header cards of 80 characters):
//
//   primary header, in this order:
//     SIMPLE = T, BITPIX, NAXIS = 2, NAXIS1 = width, NAXIS2 = height, EXTEND = T
//     BZERO, BSCALE                    how stored values map to samples (below)
//     cfitsio's two COMMENT cards naming the FITS definition
//     DATE     = 'YYYY-MM-DDThh:mm:ss'  when the file was made (UTC)
//     CREATOR  = the software's name and version
//     ORIGFILE = the input file's name
//     COMMENT cards stating the row order (below)
//     LONGSTRN = 'OGIP 1.0'            when any string continues on CONTINUE cards
//     the label's keyword cards        (fitscards.h)
//     the label block                  (fitscards.h)
//     END
//   data: the rows, bottom line of the picture first (see below), big-endian
//
//   frame               BITPIX   BZERO    BSCALE   stored value
//   8-bit unsigned      8        -        -        the sample
//   8-bit signed        8        -128     1        sample + 128
//   16-bit unsigned     16       32768    1        sample - 32768 (two's complement)
//   16-bit signed       16       -        -        the sample
//
// Row order: FITS counts rows from the bottom of the picture, PDS lines from
// its top. Data row 1 (the first after the header) is the PDS image's last
// line, so the picture stands upright in FITS viewers; a COMMENT card says so.
//
// Text a FITS header cannot hold (bytes beyond ASCII in the source or software
// name) is written as "?" there; the label block keeps every byte of the label.
#pragma once

#include <string>

#include "exportframe.h"

namespace pdsexport {

// The whole FITS file of `frame`; empty, with the reason in `error` (when
// given), for a frame CheckFrame refuses or when cfitsio fails. Safe to call
// from several threads at once.
Bytes EncodeFits(const ExportFrame& frame, std::string* error = nullptr);

}  // namespace pdsexport
