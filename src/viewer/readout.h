// What the viewer's status bar says of the pixel under the pointer: its line
// and sample (counted from 1, as PDS labels count them), its stored value
// (DN) and the grey level it is shown in through the colour table of the
// moment, with the zoom it is seen at. No widget here.
#pragma once

#include "magnifier.h"
#include "pdsframe.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

struct PixelReadout {
    int line = 0;            // 1-based
    int sample = 0;          // 1-based
    std::int32_t value = 0;  // the stored value, DN
    int shown = 0;           // the grey level on screen, 0..255

    bool operator==(const PixelReadout& other) const {
        return line == other.line && sample == other.sample && value == other.value &&
               shown == other.shown;
    }
};

// Pixel (x, y), 0-based, of `frame`, shown through `picture`: an 8-bit
// indexed image of the frame's size whose pixels are the frame's levels.
// Nothing outside the frame, or when there is no frame.
std::optional<PixelReadout> ReadoutAt(const Frame& frame, const QImage& picture, int x, int y);

// Pixel (vx, vy) of the magnified view `view`, which shows `rect` of the
// frame stretched over it in the colours it was drawn with.
std::optional<PixelReadout> MagnifiedReadoutAt(const Frame& frame, const QImage& view,
                                               const ZoomRect& rect, int vx, int vy);

// "Line 401  Sample 301  DN 173  Shown 200  Zoom 100%", the zoom as given.
QString ReadoutText(const PixelReadout& readout, const QString& zoom);
// What the bar says with the pointer off the frame: its size and kind, and
// the zoom; "Zoom 100%" alone when there is no frame.
QString FrameText(const Frame& frame, const QString& zoom);
// "Magnifier 2.0x": the magnifier's factor, for readouts of its view.
QString MagnifierText(int position);
