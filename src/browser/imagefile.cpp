// Image paths and decoding for display.
#include "imagefile.h"

#include "damage.h"
#include "pdsimage.h"

#include <QFile>

namespace {

// Pairs an image file's display text with its native path, and sorts each decode into sound,
// damaged or unreadable, a state that then supplies the wording and colours shown to the user.
const QColor kSoundFrame(0, 0, 255);
const QColor kDamagedFrame(255, 160, 0);
const QColor kUnreadableFrame(255, 0, 0);
const QColor kDamagedBackground(255, 214, 150);
const QColor kUnreadableBackground(255, 180, 180);

}  // namespace

ImagePath::ImagePath(const QString& text) : FText(text), FNative(NativePath(text)) {}

ImagePath ImagePath::FromNative(const std::filesystem::path& native) {
    ImagePath path;
    // Set directly instead of through the text, because text with replacement characters could not
    // be turned back into the name on disk.
    path.FNative = native;
#ifdef Q_OS_WIN
    path.FText = QString::fromStdWString(native.wstring());
#else
    // Bytes that do not decode show as the replacement character.
    path.FText = QFile::decodeName(QByteArray::fromStdString(native.string()));
#endif
    return path;
}

QString FileState::Describe() const {
    switch (condition) {
        case FileCondition::Damaged:
            return QStringLiteral("damaged: ") + reason;
        case FileCondition::Unreadable:
            return QStringLiteral("cannot be read: ") + reason;
        case FileCondition::Sound:
            break;
    }
    // Empty for a sound file, which the browser window takes as the cue to hide its reason line.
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
    // Sound gets the damaged colour too, unseen while the reason line is hidden.
    return condition == FileCondition::Unreadable ? kUnreadableBackground : kDamagedBackground;
}

DecodedFile DecodeOnBlack(const ImagePath& file, QImage* bitmap) {
    // The browser window reuses one bitmap, so pixels left from the previous file are cleared
    // first.
    bitmap->fill(0);
    DecodeReport report;
    if (!LoadPdsImage(file.native(), bitmap, &report).isEmpty()) {
        return {FileState::Unreadable(ReadFailureReason(file.native())), QString()};
    }
    const QString damage = QString::fromStdString(DamageSummary(report));
    // LabelTextString is given no file, so it must follow the load above.
    return {damage.isEmpty() ? FileState{} : FileState::Damaged(damage), LabelTextString()};
}
