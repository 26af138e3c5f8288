// Path rules shared by the browser and the viewer.
#include "pathtext.h"

#include <QFileInfo>

// Only the folder search asks the file system; the other two helpers work on the text alone.
QString nearestExistingFolder(QString path) {
    while (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).path();
        // A root or "." is its own parent, which ends the climb.
        if (parent == path) {
            break;
        }
        path = parent;
    }
    return path;
}

QString withoutTrailingDots(QString name) {
    while (name.endsWith(u'.')) {
        name.chop(1);
    }
    return name;
}

QString withoutExtension(const QString& fileName) {
    const qsizetype slash = fileName.lastIndexOf(u'/');
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // With neither dot nor slash both are -1 and the name stays whole; ".profile" gives an empty
    // text.
    return dot > slash ? fileName.left(dot) : fileName;
}
