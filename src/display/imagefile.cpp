// Image paths and decoding for display.
#include "imagefile.h"

#include "damage.h"
#include "greypalette.h"
#include "pdsimage.h"

#include <QFile>

#include <cstring>

namespace {

// Loads image files for display and tells in what condition they are. DecodeOnBlack fills the
// caller's full-size bitmap, and DecodeThumbnail returns a small picture. Both load through a
// FrameLoader, return early with an Unreadable state when the result is not readable, and
// otherwise copy the levels row by row, marking the file Damaged when the loader gives a damage
// text. FrameColour and ReasonColour turn that condition into colours.
const QColor kSoundFrame(0, 0, 255);
const QColor kDamagedFrame(255, 160, 0);
const QColor kUnreadableFrame(255, 0, 0);
const QColor kDamagedBackground(255, 214, 150);
const QColor kUnreadableBackground(255, 180, 180);

}  // namespace

ImagePath::ImagePath(const QString& text) : m_text(text), m_native(NativePath(text)) {}

ImagePath ImagePath::FromNative(const std::filesystem::path& native) {
    ImagePath path;
    // Kept as given and not derived back from the text: a name whose bytes do not decode could no
    // longer be opened through its text.
    path.m_native = native;
#ifdef Q_OS_WIN
    path.m_text = QString::fromStdWString(native.wstring());
#else
    // Bytes that do not decode show as the replacement character.
    path.m_text = QFile::decodeName(QByteArray::fromStdString(native.string()));
#endif
    return path;
}

QString FileState::Describe() const {
    switch (condition) {
        case FileCondition::Damaged:
            return QStringLiteral("damaged: ") + reason;
        case FileCondition::Unreadable:
            return QStringLiteral("cannot be read: ") + reason;
        // Sound leaves the switch and gives a null string. With no default case, a compiler can
        // warn when a condition is added but not handled.
        case FileCondition::Sound:
            break;
    }
    return QString();
}

QColor FrameColour(FileCondition condition) {
    switch (condition) {
        case FileCondition::Damaged:
            return kDamagedFrame;
        case FileCondition::Unreadable:
            return kUnreadableFrame;
        case FileCondition::Sound:
            break;
    }
    return kSoundFrame;
}

QColor ReasonColour(FileCondition condition) {
    // Only Unreadable is told apart, so Sound yields the damaged background too, though Describe()
    // has no text for it.
    return condition == FileCondition::Unreadable ? kUnreadableBackground : kDamagedBackground;
}

DecodedFile DecodeOnBlack(const ImagePath& file, QImage* bitmap, Frame* frame) {
    // The browser and the viewer decode on the GUI thread, one file at a time,
    // with the default decoder.
    static FrameLoader loader(DefaultDecoder());
    Frame own;
    // Callers that want only the bitmap pass null and the levels go to a local frame; otherwise
    // the caller's frame is filled and stays available after the call.
    Frame& loaded = frame != nullptr ? *frame : own;
    const LoadResult result = loader.Load(file.native(), loaded);
    DecodedFile decoded;
    // Taken before the readable check, so that an unreadable file still hands over the label text
    // its result holds.
    decoded.label = LabelString(result.label());
    if (!result.readable()) {
        decoded.state = FileState::Unreadable(ReasonText(result));
        return decoded;
    }
    decoded.width = loaded.width;
    decoded.height = loaded.height;
    decoded.bits = loaded.bits;
    decoded.sampleType = QString::fromStdString(result.description.sampleType);
    // A bitmap that already fits is reused along with its colour table. A replacement takes over
    // the old table if that has kGreyLevels entries, and gets the grey one otherwise.
    if (bitmap->width() != loaded.width || bitmap->height() != loaded.height ||
        bitmap->format() != QImage::Format_Indexed8) {
        QImage sized(loaded.width, loaded.height, QImage::Format_Indexed8);
        sized.setColorTable(bitmap->colorTable().size() == kGreyLevels ? bitmap->colorTable()
                                                                       : MakeGreyPalette());
        *bitmap = sized;
    }
    const auto rowBytes = static_cast<std::size_t>(loaded.width);
    // Row by row, because the levels are packed while QImage pads its scan lines to 4 bytes: at
    // width 801, row 2 starts at level 1602 but at byte 1608 of the bitmap.
    for (int y = 0; y < loaded.height; ++y) {
        std::memcpy(bitmap->scanLine(y),
                    loaded.levels.data() + rowBytes * static_cast<std::size_t>(y), rowBytes);
    }
    const QString damage = QString::fromStdString(result.damage);
    decoded.state = damage.isEmpty() ? FileState{} : FileState::Damaged(damage);
    return decoded;
}

ThumbnailPicture DecodeThumbnail(const ImagePath& file) {
    // One loader and one frame per thread: calls on different threads do not share these objects,
    // and later calls on the same thread reuse them.
    thread_local FrameLoader loader;
    thread_local Frame frame;
    ThumbnailPicture thumb;
    const LoadResult result = loader.Load(file.native(), frame, ThumbnailRows);
    if (!result.readable()) {
        thumb.state = FileState::Unreadable(ReasonText(result));
        return thumb;
    }
    const QString damage = QString::fromStdString(result.damage);
    thumb.state = damage.isEmpty() ? FileState{} : FileState::Damaged(damage);
    const Thumbnail shrunk = ShrinkToThumbnail(frame);
    QImage picture(shrunk.width, shrunk.height, QImage::Format_Indexed8);
    // QImage is null for an empty size or a failed allocation. The picture then stays empty while
    // the state set above still stands, so a readable file can come back without a picture.
    if (picture.isNull()) {
        return thumb;
    }
    for (int y = 0; y < shrunk.height; ++y) {
        std::memcpy(picture.scanLine(y),
                    shrunk.levels.data() + static_cast<std::size_t>(y) * shrunk.width,
                    static_cast<std::size_t>(shrunk.width));
    }
    thumb.picture = picture;
    return thumb;
}
