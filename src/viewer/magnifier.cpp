// The magnifier's rectangle, computed as the viewer always has: the factor in
// single precision, each step truncated toward zero, the left (top) edge
// tested before the right (bottom) one.
#include "magnifier.h"

#include <cstdint>
#include <vector>

namespace {

// One edge pair of the rectangle along an axis of `extent` pixels.
void placeSpan(int pointer, int viewSize, float z, int extent, int* low, int* high) {
    const long double scale = z;
    *low = static_cast<int>(pointer - (viewSize / 2) / scale);
    *high = static_cast<int>(*low + viewSize / scale);
    if (*low < 0) {
        *high += -*low;
        *low = 0;
    }
    if (*high > extent) {
        *low -= *high - extent;
        *high = extent;
    }
}

}  // namespace

float ZoomFactorOf(int position) {
    return static_cast<float>(position * kZoomStep);
}

ZoomRect ZoomSourceRect(int x, int y, int position, int imageWidth, int imageHeight) {
    const float z = ZoomFactorOf(position);
    ZoomRect rect{};
    placeSpan(x, kZoomedWidth, z, imageWidth, &rect.Left, &rect.Right);
    placeSpan(y, kZoomedHeight, z, imageHeight, &rect.Top, &rect.Bottom);
    return rect;
}

int MagnifiedSource(int low, int high, int viewPixel, int viewSize) {
    return low + viewPixel * (high - low) / viewSize;
}

void StretchNearest(const QImage& source, const ZoomRect& rect, QImage* target) {
    if (target->isNull()) {
        *target = QImage(kZoomedWidth, kZoomedHeight, QImage::Format_Indexed8);
    }
    target->setColorTable(source.colorTable());
    const int width = target->width();
    const int height = target->height();

    std::vector<int> columns(static_cast<std::size_t>(width));
    for (int dx = 0; dx < width; ++dx) {
        columns[static_cast<std::size_t>(dx)] = MagnifiedSource(rect.Left, rect.Right, dx, width);
    }
    for (int dy = 0; dy < height; ++dy) {
        const std::uint8_t* from =
            source.constScanLine(MagnifiedSource(rect.Top, rect.Bottom, dy, height));
        std::uint8_t* to = target->scanLine(dy);
        for (int dx = 0; dx < width; ++dx) {
            to[dx] = from[columns[static_cast<std::size_t>(dx)]];
        }
    }
}
