// Qt side of the decoder.
#include "pdsimage.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace {

// Matched against a lower-cased extension that keeps its dot, so an entry here must be lower case
// and start with one.
constexpr QLatin1String kImageExtensions[] = {QLatin1String(".imq"), QLatin1String(".ibg")};

// Describes the bitmap's own pixel memory, so the decoder writes straight into it without a copy.
// The target owns nothing: the bitmap must outlive the decoding and must not be reassigned
// meanwhile.
RowTarget rowsOf(QImage* bitmap) {
    RowTarget target;
    if (bitmap == nullptr || bitmap->isNull() || bitmap->depth() != 8) {
        return target;  // nothing to write into; the file is still read
    }
    // The non-const bits() detaches the image first, so other QImage copies sharing the pixels
    // stay unchanged.
    target.base = bitmap->bits();
    target.stride = bitmap->bytesPerLine();
    target.rows = bitmap->height();
    target.width = bitmap->width();
    return target;
}

}  // namespace

// The extension runs from the last dot and includes it: "a.b.IMQ" gives ".IMQ", and a name without
// a dot gives an empty string.
QString ExtractFileExt(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

bool IsImageFileName(const QString& name) {
    const QString ext = ExtractFileExt(name).toLower();
    for (const QLatin1String& wanted : kImageExtensions) {
        if (ext == wanted) {
            return true;
        }
    }
    return false;
}

// Windows paths are built from wide characters; elsewhere the name becomes the bytes Qt uses for
// file names, so non-ASCII names survive.
std::filesystem::path NativePath(const QString& fileName) {
#ifdef Q_OS_WIN
    return std::filesystem::path(fileName.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(fileName).toStdString());
#endif
}

QString LoadPdsImage(PdsDecoder& decoder, const QString& fileName, QImage* bitmap,
                     DecodeReport* report) {
    return QString::fromStdString(decoder.LoadPdsImage(NativePath(fileName), rowsOf(bitmap), report));
}

QString LoadPdsImage(const QString& fileName, QImage* bitmap, DecodeReport* report) {
    return LoadPdsImage(DefaultDecoder(), fileName, bitmap, report);
}

LoadResult LoadFrame(FrameLoader& loader, const QString& fileName, Frame& frame) {
    return loader.Load(NativePath(fileName), frame);
}

// Copies the levels, so the bitmap does not depend on the frame afterwards. An empty frame, as a
// refused file leaves, gives a null image.
QImage FrameBitmap(const Frame& frame) {
    if (frame.width <= 0 || frame.height <= 0) {
        return {};
    }
    QImage bitmap(frame.width, frame.height, QImage::Format_Indexed8);
    QList<QRgb> grey;
    grey.reserve(kGreyLevels);
    for (int v = 0; v < kGreyLevels; ++v) {
        grey.append(qRgb(v, v, v));
    }
    bitmap.setColorTable(grey);
    const auto rowBytes = static_cast<std::size_t>(frame.width);
    // Copied row by row because QImage pads each scan line to a multiple of 4 bytes while levels
    // are packed: at width 50, rows start 52 bytes apart in the bitmap but 50 in levels.
    for (int y = 0; y < frame.height; ++y) {
        std::memcpy(bitmap.scanLine(y), frame.levels.data() + static_cast<std::size_t>(y) * rowBytes,
                    rowBytes);
    }
    return bitmap;
}

QString ReasonText(const LoadResult& result) {
    return QString::fromStdString(result.reason());
}

QString LoadPdsImage(const std::filesystem::path& file, QImage* bitmap, DecodeReport* report) {
    return QString::fromStdString(DefaultDecoder().LoadPdsImage(file, rowsOf(bitmap), report));
}

// Latin-1 turns each byte into exactly one character, and the explicit size keeps text after a NUL
// byte.
QString LabelString(const std::string& label) {
    return QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size()));
}

QString LabelTextString() { return LabelString(LabelText()); }

// Finds the reason by examining the file anew, so it tells the state at the time of this call. The
// error_code overload keeps status() from throwing on a file system error.
QString ReadFailureReason(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(status)) {
        return QStringLiteral("no such file");
    }
    if (!std::filesystem::is_regular_file(status)) {
        return QStringLiteral("not a regular file");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    return QStringLiteral("the file cannot be opened");
}

QString ReadFailureReason(const QString& path) {
    return ReadFailureReason(NativePath(path));
}
