// The colour tables of the viewer's display bitmap: inversion, grey-level
// tables, the three contrast curves and the high-contrast sweep.
//
// A grey-level table holds, for each pixel value i, the grey level wanted for
// it; only the low 8 bits of an entry count (the entry taken modulo 256).
#pragma once

#include <QImage>

#include <array>
#include <cstdint>

#include "pdsformat.h"  // kGreyLevels: the entries of a colour table

using GreyLevels = std::array<std::int32_t, kGreyLevels>;

// Complements red, green and blue of every entry of the image's colour table
// (none for an image without one). Alpha is kept. The
// pixels are not touched.
void InvertColourTable(QImage* canvas);

// Sets red, green and blue of colour-table entry i to the low 8 bits of
// levels[i], for every entry the image has. Alpha is kept.
void SetGreyLevels(QImage* canvas, const GreyLevels& levels);

// Level i for pixel value i: the plain grey ramp.
GreyLevels IdentityLevels();
// The darker half spread over the whole range, the brighter half white.
GreyLevels DarkLevels();
// The darker half black, the brighter half spread (top level 254).
GreyLevels BrightLevels();
// The middle half spread, a quarter clipped at each end.
GreyLevels MidrangeLevels();

// The high-contrast sweep: the band of pixel values within 32 of centre
// (clipped to 0..255) stretched from black to white, black below, white above.
constexpr int kSweepHalfWidth = 32;
void FillSweepLevels(GreyLevels* levels, int centre);
