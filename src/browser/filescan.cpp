// Directory listing for the browser.
#include "filescan.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <QDirIterator>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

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
// The listing here keeps each name's bytes.
void ForEachOrdinaryFile(
    const QString& dir,
    const std::function<void(const QString& name, const std::filesystem::path& path)>& visit) {
    const QByteArray native = QFile::encodeName(IncludeTrailingSeparator(dir));
    DIR* listing = ::opendir(native.constData());
    if (listing == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        const QByteArray path = native + name;
        // Most file systems tell the kind in the entry; links and the rest
        // are asked with stat, which follows links: a link to an ordinary
        // file is listed, a broken one is not.
        if (entry->d_type != DT_REG) {
            struct stat info {};
            if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) {
                continue;
            }
            if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
                continue;
            }
        }
        visit(QFile::decodeName(name), std::filesystem::path(path.toStdString()));
    }
    ::closedir(listing);
}

#endif
