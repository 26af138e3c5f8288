// orn-thumbnail's work: a frame file in, a PNG thumbnail out, as the
// desktop's thumbnailer contract asks (the file written whole or not at all).
#pragma once

#include <QString>

// What making one thumbnail came to; the text says why it failed.
struct ThumbnailOutcome {
    bool written = false;
    QString error;
};

// The file's frame, shrunk so that its longer side is at most `side` pixels
// (16-bit and signed frames stretched from their smallest to their largest
// value, as the viewer first shows them), written to `output` as a grey PNG
// through QSaveFile. `input` is a path or a file:// URI. Nothing is left at
// `output` when it fails.
ThumbnailOutcome WriteThumbnail(const QString& input, const QString& output, int side);

// A path from what a file manager passes: a file:// URI's local path, or
// the argument as it stands.
QString LocalPathOf(const QString& argument);
