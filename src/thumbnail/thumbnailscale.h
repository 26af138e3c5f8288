// Shrinking a loaded frame for a file manager's thumbnail: the frame's grey
// levels sampled so that its longer side fits a requested size. No Qt here.
#pragma once

#include "pdsframe.h"

// The size of the thumbnail of a width x height frame whose longer side may
// be at most `side`: the frame's own size when it fits (never enlarged),
// otherwise scaled down keeping the aspect, each side at least 1.
struct ThumbnailSize {
    int width = 0;
    int height = 0;
};
ThumbnailSize FitThumbnail(int width, int height, int side);

// The frame's levels shrunk to FitThumbnail(width, height, side): each pixel
// is the level of the frame sample at the top-left corner of the block it
// stands for (nearest neighbour, no smoothing, as the browser's thumbnails).
// An empty frame or a side below 1 gives an empty thumbnail.
Thumbnail ShrinkToSide(const Frame& frame, int side);
// The rows ShrinkToSide samples of a width x height frame: a flag for each
// row (a RowChooser, with the side bound).
std::vector<std::uint8_t> SideRows(int width, int height, int side);
