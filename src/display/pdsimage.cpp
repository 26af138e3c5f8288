// Qt side of the decoder.
#include "pdsimage.h"

#include "pathbytes.h"

#include "greypalette.h"

#include <QFile>

#include <cstring>

namespace {

// Hands the bitmap's own memory to the decoder. QImage::bits() first detaches from any copy that
// shares the pixels, so decoding changes this image alone; the pointer holds only while the bitmap
// is neither resized nor replaced.
RowTarget rowsOf(QImage* bitmap) {
    RowTarget target;
    if (bitmap == nullptr || bitmap->isNull() || bitmap->depth() != 8) {
        return target;  // nothing to write into; the file is still read
    }
    target.base = bitmap->bits();
    // QImage pads scan lines to four bytes, so the step between rows can exceed the width: 801
    // pixels take 804 bytes.
    target.stride = bitmap->bytesPerLine();
    target.rows = bitmap->height();
    target.width = bitmap->width();
    return target;
}

}  // namespace

std::filesystem::path NativePath(const QString& fileName) {
#ifdef Q_OS_WIN
    return std::filesystem::path(fileName.toStdWString());
#else
    return std::filesystem::path(PathBytesOfText(fileName.toStdU16String()));
#endif
}

QString LoadPdsImage(PdsDecoder& decoder, const QString& fileName, QImage* bitmap,
                     DecodeReport* report) {
    return QString::fromStdString(
        decoder.LoadPdsImage(NativePath(fileName), rowsOf(bitmap), report));
}

// Goes through the shared default decoder, so the label it reads is the one LabelTextString()
// gives afterwards.
QString LoadPdsImage(const QString& fileName, QImage* bitmap, DecodeReport* report) {
    return LoadPdsImage(DefaultDecoder(), fileName, bitmap, report);
}

LoadResult LoadFrame(FrameLoader& loader, const QString& fileName, Frame& frame) {
    return loader.Load(NativePath(fileName), frame);
}

QImage FrameBitmap(const Frame& frame) {
    if (frame.width <= 0 || frame.height <= 0) {
        return {};
    }
    QImage bitmap(frame.width, frame.height, QImage::Format_Indexed8);
    bitmap.setColorTable(MakeGreyPalette());
    // The levels are packed without padding while scan lines are padded, so rows are copied one at
    // a time: at width 5, row 1 starts at byte 5 of the levels but at byte 8 of the bitmap.
    const auto rowBytes = static_cast<std::size_t>(frame.width);
    for (int y = 0; y < frame.height; ++y) {
        std::memcpy(bitmap.scanLine(y),
                    frame.levels.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    }
    return bitmap;
}

QString ReasonText(const LoadResult& result) {
    return QString::fromStdString(result.reason());
}

QString LoadPdsImage(const std::filesystem::path& file, QImage* bitmap, DecodeReport* report) {
    return QString::fromStdString(DefaultDecoder().LoadPdsImage(file, rowsOf(bitmap), report));
}

QString LabelString(const std::string& label) {
    // The size is passed along so that a NUL byte inside the label does not end the text early.
    return QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size()));
}

QString LabelTextString() {
    return LabelString(LabelText());
}
