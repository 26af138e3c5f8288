// Directory listing for the browser.
#include "filescan.h"

#include <QDir>
#include <QDirIterator>

namespace {

constexpr QLatin1String kImageExtensions[] = {QLatin1String(".imq"), QLatin1String(".ibg")};

}  // namespace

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

QString IncludeTrailingSeparator(const QString& dir) {
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

void ForEachOrdinaryFile(const QString& dir,
                         const std::function<void(const QString& name)>& visit) {
    // Without QDir::System the iterator leaves out everything that is neither
    // a file nor a directory, and links whose target is neither.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        visit(it.fileName());
    }
}
