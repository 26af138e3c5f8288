// Directory listing for the browser.
#include "filescan.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <QDirIterator>
#endif

#include "folderlisting.h"

QString IncludeTrailingSeparator(const QString& dir) {
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

#ifdef Q_OS_WIN

// Names are UTF-16 here: Qt's own listing loses nothing.
void ForEachOrdinaryFile(
    const QString& dir,
    const std::function<void(const QString& name, const std::filesystem::path& path)>& visit) {
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        visit(it.fileName(), std::filesystem::path(it.filePath().toStdWString()));
    }
}

#else

// Qt lists names as text, and a name whose bytes are not valid in the
// locale's encoding does not survive the round trip back to the file system.
// The folder listing keeps each name's bytes.
void ForEachOrdinaryFile(
    const QString& dir,
    const std::function<void(const QString& name, const std::filesystem::path& path)>& visit) {
    const QByteArray native = QFile::encodeName(IncludeTrailingSeparator(dir));
    const std::filesystem::path folder(native.toStdString());
    for (const std::string& name : listFolder(folder).files) {
        visit(QFile::decodeName(QByteArray::fromStdString(name)), folder / name);
    }
}

#endif
