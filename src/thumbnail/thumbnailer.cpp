// orn-thumbnail's work: loading, shrinking and writing one thumbnail.
#include "thumbnailer.h"

#include "thumbnailscale.h"

#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QUrl>

#include <cstring>
#include <filesystem>

namespace {

// Qt's PNG quality, which sets zlib's effort: at 90 the deflate is its
// fastest that still compresses, a tenth of the CPU of Qt's default on a
// 256-pixel thumbnail (orn-bench-thumbnail thumbnail/png/256), and a file
// manager keeps the thumbnail in its cache rather than sending it anywhere.
constexpr int kPngQuality = 90;

std::filesystem::path nativePath(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    return std::filesystem::path(
        std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace

QString LocalPathOf(const QString& argument) {
    if (argument.startsWith(QLatin1String("file:"))) {
        const QUrl url(argument);
        if (url.isValid() && url.isLocalFile()) {
            return url.toLocalFile();
        }
    }
    return argument;
}

ThumbnailOutcome WriteThumbnail(const QString& input, const QString& output, int side) {
    ThumbnailOutcome outcome;
    if (side < 1) {
        outcome.error = QStringLiteral("the size must be at least 1 pixel");
        return outcome;
    }
    // The table line decoder: the same lines as the tree walk, several times
    // faster once its tables are built for the file.
    PdsDecoder decoder;
    decoder.setLineDecoder(LineDecoderKind::Table);
    FrameLoader loader(decoder);
    Frame frame;
    // Only the rows the thumbnail samples are decoded.
    const LoadResult result =
        loader.Load(nativePath(LocalPathOf(input)), frame,
                    [side](int width, int height) { return SideRows(width, height, side); });
    if (!result.readable() || frame.width == 0 || frame.height == 0) {
        outcome.error = QString::fromLocal8Bit(result.reason().c_str());
        return outcome;
    }
    const Thumbnail thumb = ShrinkToSide(frame, side);
    QImage image(thumb.width, thumb.height, QImage::Format_Grayscale8);
    if (image.isNull()) {
        outcome.error = QStringLiteral("not enough memory for the thumbnail");
        return outcome;
    }
    for (int y = 0; y < thumb.height; ++y) {
        std::memcpy(image.scanLine(y),
                    thumb.levels.data() + static_cast<std::size_t>(y) * thumb.width,
                    static_cast<std::size_t>(thumb.width));
    }
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly)) {
        outcome.error = file.errorString();
        return outcome;
    }
    if (!image.save(&file, "PNG", kPngQuality)) {
        file.cancelWriting();
        outcome.error = QStringLiteral("the PNG could not be written");
        return outcome;
    }
    if (!file.commit()) {
        outcome.error = file.errorString();
        return outcome;
    }
    outcome.written = true;
    return outcome;
}
