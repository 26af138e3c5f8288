// The magnifier's arithmetic: the source rectangle around the pointer and the
// nearest-neighbour stretch of it over the magnified view.
#pragma once

#include <QImage>

// The magnified view, and the integer halves the rectangle is centred with.
constexpr int kZoomedWidth = 177;
constexpr int kZoomedHeight = 168;

// The zoom factor is the slider position times this: positions 10 to 60 are
// the factors 1.0 to 6.0.
constexpr long double kZoomStep = 0.1L;

// Left, top, right, bottom in image pixels; right and bottom exclusive.
struct ZoomRect {
    int Left;
    int Top;
    int Right;
    int Bottom;

    bool operator==(const ZoomRect& other) const {
        return Left == other.Left && Top == other.Top && Right == other.Right &&
               Bottom == other.Bottom;
    }
};

// The zoom factor of a slider position, held in single precision.
float ZoomFactorOf(int position);

// The part of an imageWidth x imageHeight image to magnify for the pointer
// at (x, y) and the slider position: floor(177 / z) x floor(168 / z) pixels
// centred on the pointer, shifted to lie inside the image at its edges.
ZoomRect ZoomSourceRect(int x, int y, int position, int imageWidth, int imageHeight);

// The source pixel, along one axis, that pixel `viewPixel` of a view of
// `viewSize` pixels shows when it magnifies [low, high): the same for the
// stretch below and for the status bar's readout of the view.
int MagnifiedSource(int low, int high, int viewPixel, int viewSize);

// Stretches `rect` of the 8-bit indexed `source` over the whole of `target`
// by repeating pixels (no smoothing). `target` becomes 8-bit indexed with the
// source's colour table (a snapshot of the colours of the moment); a null
// target is created at the magnified view's size.
void StretchNearest(const QImage& source, const ZoomRect& rect, QImage* target);
