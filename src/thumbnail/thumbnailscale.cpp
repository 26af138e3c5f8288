// Shrinking a loaded frame for a file manager's thumbnail.
#include "thumbnailscale.h"

#include <algorithm>
#include <cstdint>

ThumbnailSize FitThumbnail(int width, int height, int side) {
    if (width <= 0 || height <= 0 || side <= 0) {
        return {};
    }
    const int longer = std::max(width, height);
    if (longer <= side) {
        return {width, height};
    }
    // Rounded to the nearest pixel, in 64 bits: frame sides times a side
    // requested on the command line may not fit an int.
    const auto scaled = [longer, side](int length) {
        const std::int64_t n = static_cast<std::int64_t>(length) * side;
        return std::max<int>(1, static_cast<int>((2 * n + longer) / (2 * longer)));
    };
    return {scaled(width), scaled(height)};
}

Thumbnail ShrinkToSide(const Frame& frame, int side) {
    const ThumbnailSize size = FitThumbnail(frame.width, frame.height, side);
    Thumbnail thumb;
    if (size.width == 0 ||
        frame.levels.size() < static_cast<std::size_t>(frame.width) * frame.height) {
        return thumb;
    }
    thumb.width = size.width;
    thumb.height = size.height;
    thumb.levels.resize(static_cast<std::size_t>(size.width) * size.height);
    // Block starts are floor(i * frame side / thumbnail side): always inside
    // the frame, since i < thumbnail side.
    std::vector<std::size_t> columns(static_cast<std::size_t>(size.width));
    for (int x = 0; x < size.width; ++x) {
        columns[x] =
            static_cast<std::size_t>(static_cast<std::int64_t>(x) * frame.width / size.width);
    }
    std::uint8_t* out = thumb.levels.data();
    for (int y = 0; y < size.height; ++y) {
        const std::size_t row =
            static_cast<std::size_t>(static_cast<std::int64_t>(y) * frame.height / size.height);
        const std::uint8_t* in = frame.levels.data() + row * static_cast<std::size_t>(frame.width);
        for (int x = 0; x < size.width; ++x) {
            *out++ = in[columns[x]];
        }
    }
    return thumb;
}

std::vector<std::uint8_t> SideRows(int width, int height, int side) {
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(std::max(0, height)), 0);
    const ThumbnailSize size = FitThumbnail(width, height, side);
    for (int y = 0; y < size.height; ++y) {
        rows[static_cast<std::size_t>(static_cast<std::int64_t>(y) * height / size.height)] = 1;
    }
    return rows;
}
