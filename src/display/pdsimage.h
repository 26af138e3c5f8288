// The decoder seen from Qt: decoding into an 8-bit QImage, the label as text.
#pragma once

#include <QImage>
#include <QString>

#include "pdsframe.h"
#include "pdsreader.h"

// Decodes the file into the rows of `bitmap` (an 8-bit image, normally the
// 800 x 800 indexed image of the browser) and its label into LabelText().
// Returns "" when the file was opened and "File not found" when it cannot be
// opened; then neither the label nor the bitmap changes.
QString LoadPdsImage(const QString& fileName, QImage* bitmap, DecodeReport* report = nullptr);

// The same for a path as the file system holds it (its exact bytes, which
// need not be valid text).
QString LoadPdsImage(const std::filesystem::path& file, QImage* bitmap,
                     DecodeReport* report = nullptr);

// The same with a decoder of the caller's own (one per worker thread).
QString LoadPdsImage(PdsDecoder& decoder, const QString& fileName, QImage* bitmap,
                     DecodeReport* report = nullptr);

// Loads any file ORN reads (FrameLoader::Load) by a path given as text.
LoadResult LoadFrame(FrameLoader& loader, const QString& fileName, Frame& frame);

// The frame's grey levels as an 8-bit indexed image of the frame's size with
// the grey colour table; a null image for an empty frame.
QImage FrameBitmap(const Frame& frame);

// What to tell about a loaded file (the refusal, read failure or damage), as text.
QString ReasonText(const LoadResult& result);

// A label as widgets show it: every byte one character (Latin-1), nothing lost.
QString LabelString(const std::string& label);

// The label of the file the default decoder opened last.
QString LabelTextString();

// Where a path given as text lies on disk.
std::filesystem::path NativePath(const QString& fileName);
