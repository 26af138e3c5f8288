// The status bar's readout of a pixel.
#include "readout.h"

namespace {

constexpr int kFactorDecimals = 1;

// The limits are half-open, so an image of zero width or height contains no pixel.
bool inside(int x, int y, int width, int height) {
    return x >= 0 && y >= 0 && x < width && y < height;
}

// Indexes the frame with the 0-based pair, so both callers run inside() first; only the reported
// line and sample count from 1.
PixelReadout readout(const Frame& frame, int x, int y, QRgb colour) {
    return {y + 1, x + 1, frame.value(x, y), qGray(colour)};
}

}  // namespace

std::optional<PixelReadout> ReadoutAt(const Frame& frame, const QImage& picture, int x, int y) {
    // Both sizes are tested because x and y index the frame's values and the picture's bytes
    // separately.
    if (!inside(x, y, frame.width, frame.height) ||
        !inside(x, y, picture.width(), picture.height())) {
        return std::nullopt;
    }
    return readout(frame, x, y, picture.color(picture.constScanLine(y)[x]));
}

std::optional<PixelReadout> MagnifiedReadoutAt(const Frame& frame, const QImage& view,
                                               const ZoomRect& rect, int vx, int vy) {
    if (!inside(vx, vy, view.width(), view.height())) {
        return std::nullopt;
    }
    // With Left 100, Right 188 and a view 177 wide, vx 176 gives 100 + 176 * 88 / 177 = 187, the
    // last column of the rectangle.
    const int x = MagnifiedSource(rect.Left, rect.Right, vx, view.width());
    const int y = MagnifiedSource(rect.Top, rect.Bottom, vy, view.height());
    // A frame smaller than the magnified area yields a rectangle that starts below zero: 50
    // columns at factor 1.0 give -127 to 50, so view column 0 maps to -127.
    if (!inside(x, y, frame.width, frame.height)) {
        return std::nullopt;
    }
    // The colour comes from the view's own table, which may be older than the picture's.
    return readout(frame, x, y, view.color(view.constScanLine(vy)[vx]));
}

QString ReadoutText(const PixelReadout& r, const QString& zoom) {
    return QStringLiteral("Line %1  Sample %2  DN %3  Shown %4  %5")
        .arg(r.line)
        .arg(r.sample)
        .arg(r.value)
        .arg(r.shown)
        .arg(zoom);
}

QString FrameText(const Frame& frame, const QString& zoom) {
    if (frame.width == 0 || frame.height == 0) {
        return zoom;
    }
    return QStringLiteral("%1 lines x %2 samples, %3-bit %4  %5")
        .arg(frame.height)
        .arg(frame.width)
        .arg(frame.bits)
        .arg(frame.isSigned ? QStringLiteral("signed") : QStringLiteral("unsigned"))
        .arg(zoom);
}

QString MagnifierText(int position) {
    return QStringLiteral("Magnifier %1x")
        .arg(QString::number(ZoomFactorOf(position), 'f', kFactorDecimals));
}
