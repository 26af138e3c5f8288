// Windows bitmap (BMP) files of 8-bit indexed images: what the viewer's
// "Save as .bmp" and the converter's BMP output write.
//
// File layout (integers little-endian):
//
//   offset        size         field
//   0             14           file header: "BM", file size, two reserved zero words,
//                              offset of the pixels
//   14            40           info header: its own size (40), width, height (positive:
//                              rows bottom-up), 1 plane, 8 bits per pixel, no compression,
//                              size of the pixels, resolution 0 x 0 (unspecified),
//                              colours used (the table's entry count), important 0 (all)
//   54            4 * n        colour table, n entries of blue, green, red, 0
//   54 + 4 * n    rows         the bottom row first, each padded with zeros to a
//                              multiple of 4 bytes
//
// An 800 x 800 image with the 256-entry grey table is thus 641,078 bytes, its
// pixels starting at byte 1,078.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

constexpr int kBmpFileHeaderSize = 14;
constexpr int kBmpInfoHeaderSize = 40;
constexpr int kBmpColourEntrySize = 4;
constexpr int kBmpRowAlignment = 4;

// Writes `image`, which must be 8-bit indexed with a colour table of 1 to 256
// entries, as a BMP file at `path`. The file is written through QSaveFile: a
// failed write leaves any earlier file at `path` as it was. Returns false and
// puts a readable reason into `error` (when given) on failure.
bool WriteIndexedBmp(const QImage& image, const QString& path, QString* error);

// The whole file WriteIndexedBmp writes, as bytes; empty, with the reason in
// `error` (when given), for an image it refuses.
QByteArray EncodeIndexedBmp(const QImage& image, QString* error);

// Writes `bytes` to `path` through QSaveFile: they appear there all at once,
// or not at all and any earlier file stays. Returns false with the reason in
// `error` (when given) on failure.
bool SaveBytes(const QString& path, const QByteArray& bytes, QString* error);
