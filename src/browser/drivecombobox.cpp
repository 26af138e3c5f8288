// The drive chooser.
#include "drivecombobox.h"

#include "directorylistbox.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QStyle>

#include <algorithm>

namespace {

// Keeps the volume shown and the linked directory list in step both ways: a user's choice goes
// through driveChosen to setDirectory, and the list's directoryChanged comes back to showDriveOf.
// It ends there, since setCurrentIndex does not emit activated. Paths are matched on whole
// components, so /mnt/cd holds /mnt/cd/a but not /mnt/cd2; a root that ends in a slash already has
// its boundary.
bool containsPath(const QString& root, const QString& path) {
    if (root == path || root.endsWith(u'/')) {
        return path.startsWith(root);
    }
    return path.startsWith(root + u'/');
}

}  // namespace

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent) {
    fill();
    showDriveOf(QDir::currentPath());
    connect(this, &QComboBox::activated, this, &TDriveComboBox::driveChosen);
}

void TDriveComboBox::setDirList(TDirectoryListBox* dirList) {
    FDirList = dirList;
    // The list had its directory before this link and signals later moves, so the first match is
    // made by hand.
    showDriveOf(dirList->directory());
    connect(dirList, &TDirectoryListBox::directoryChanged, this, &TDriveComboBox::showDriveOf);
}

QString TDriveComboBox::drive() const {
    return currentData().toString();
}

void TDriveComboBox::showPopup() {
    // Volumes come and go (a disc is inserted, an image mounted): list them anew.
    const QString shown = drive();
    fill();
    // A volume that has gone gives -1 from findData, and the first entry is chosen instead.
    setCurrentIndex(std::max(0, findData(shown)));
    QComboBox::showPopup();
}

void TDriveComboBox::fill() {
    clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
    QStringList roots;
    for (const QFileInfo& drive : QDir::drives()) {
        roots.append(QDir::cleanPath(drive.absoluteFilePath()));
    }
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // A file mounted over another (as containers do with /etc/hosts) is no volume.
        if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir()) {
            roots.append(QDir::cleanPath(volume.rootPath()));
        }
    }
    // A root such as / can come from both sources above and needs one entry.
    roots.removeDuplicates();
    for (const QString& root : roots) {
        const QString name = QStorageInfo(root).name();
        const QString text = QDir::toNativeSeparators(root);
        addItem(icon, name.isEmpty() ? text : text + QStringLiteral("  [") + name + u']', root);
    }
}

void TDriveComboBox::showDriveOf(const QString& dir) {
    // The volume whose root is the longest that holds dir.
    const QString path = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < count(); ++i) {
        const QString root = itemData(i).toString();
        // For /mnt/cd/a both / (length 1) and /mnt/cd (length 7) match, and the longer wins.
        // Without a match best stays -1 and no entry is current.
        if (root.size() > bestLength && containsPath(root, path)) {
            best = i;
            bestLength = root.size();
        }
    }
    setCurrentIndex(best);
}

void TDriveComboBox::driveChosen(int index) {
    if (FDirList != nullptr && index >= 0) {
        FDirList->setDirectory(itemData(index).toString());
    }
}
