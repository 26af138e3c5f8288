// Colour-table tools of the viewer: they rewrite the 256 entries of the
// colour table and never the pixels.
#include "colourtable.h"

#include <QList>
#include <QRgb>

#include <algorithm>

namespace {

constexpr int kLevelMask = 0xFF;
constexpr QRgb kRgbMask = 0x00FFFFFF;
constexpr QRgb kAlphaMask = 0xFF000000;
constexpr int kWhite = 255;

// The curves' breakpoints: halves and quarters of the 256 pixel values.
constexpr int kHalf = 128;
constexpr int kQuarter = 64;
constexpr int kThreeQuarters = 192;
constexpr int kCurveSlope = 2;

// An image without a colour table has nothing to change: writing an empty
// table back would still touch the image.
void writeColourTable(QImage* canvas, const QList<QRgb>& table) {
    if (!table.isEmpty()) {
        canvas->setColorTable(table);
    }
}

}  // namespace

void InvertColourTable(QImage* canvas) {
    QList<QRgb> table = canvas->colorTable();
    for (QRgb& entry : table) {
        entry ^= kRgbMask;
    }
    writeColourTable(canvas, table);
}

void SetGreyLevels(QImage* canvas, const GreyLevels& levels) {
    QList<QRgb> table = canvas->colorTable();
    for (int i = 0; i < table.size(); ++i) {
        const int grey = levels[static_cast<std::size_t>(i)] & kLevelMask;
        table[i] = (table[i] & kAlphaMask) | (qRgb(grey, grey, grey) & kRgbMask);
    }
    writeColourTable(canvas, table);
}

GreyLevels IdentityLevels() {
    GreyLevels levels{};
    for (int i = 0; i < kGreyLevels; ++i) {
        levels[i] = i;
    }
    return levels;
}

GreyLevels DarkLevels() {
    GreyLevels levels{};
    for (int i = 0; i < kGreyLevels; ++i) {
        levels[i] = i < kHalf ? kCurveSlope * i : kWhite;
    }
    return levels;
}

GreyLevels BrightLevels() {
    GreyLevels levels{};
    for (int i = 0; i < kGreyLevels; ++i) {
        levels[i] = i < kHalf ? 0 : kCurveSlope * (i - kHalf);
    }
    return levels;
}

GreyLevels MidrangeLevels() {
    GreyLevels levels{};
    for (int i = 0; i < kGreyLevels; ++i) {
        if (i < kQuarter) {
            levels[i] = 0;
        } else if (i < kThreeQuarters) {
            levels[i] = kCurveSlope * (i - kQuarter);
        } else {
            levels[i] = kWhite;
        }
    }
    return levels;
}

void FillSweepLevels(GreyLevels* levels, int centre) {
    const int lo = std::max(centre - kSweepHalfWidth, 0);
    const int hi = std::min(centre + kSweepHalfWidth, kGreyLevels - 1);
    for (int i = 0; i < kGreyLevels; ++i) {
        if (i < lo) {
            (*levels)[i] = 0;
        } else if (i <= hi) {
            (*levels)[i] = (i - lo) * kWhite / (hi - lo);
        } else {
            (*levels)[i] = kWhite;
        }
    }
}
