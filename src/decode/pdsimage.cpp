// Qt side of the decoder.
#include "pdsimage.h"

#include <QFile>

namespace {

RowTarget rowsOf(QImage* bitmap) {
    RowTarget target;
    if (bitmap == nullptr || bitmap->isNull() || bitmap->depth() != 8) {
        return target;  // nothing to write into; the file is still read
    }
    target.base = bitmap->bits();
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

QString LabelString(const std::string& label) {
    return QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size()));
}

QString LabelTextString() { return LabelString(LabelText()); }
