// Directory listing for the browser.
#include "filescan.h"

#include <QDir>
#include <QDirIterator>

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
