// The directory list.
#include "directorylistbox.h"

#include "application.h"
#include "messages.h"
#include "pathtext.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

// Shows FDirectory as an indented list of its ancestors, itself and its sub-directories. fill()
// rebuilds the list and stores a depth and an absolute path on the items; LevelDelegate turns the
// depth into an indent, and itemChosen hands the path to setDirectory. After construction
// FDirectory changes in setDirectory alone, which refills the list before it emits
// directoryChanged, so a slot sees the new entries.
constexpr int kItemHeight = 16;
constexpr int kIndent = 8;  // per level of the tree
constexpr int kLevelRole = Qt::UserRole;
constexpr int kPathRole = Qt::UserRole + 1;
constexpr char kGone[] = "The directory %1 does not exist any more.";

// Draws each entry indented by its depth, at the list's item height.
class LevelDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented(option);
        // The option is const, so a copy has its left edge moved while the right edge stays. An
        // entry at level 3 starts 3 * 8 = 24 pixels further in.
        indented.rect.setLeft(option.rect.left() + kIndent * index.data(kLevelRole).toInt());
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Adds the indent that paint() takes off on the left, so a deep name keeps its room.
        size.setWidth(size.width() + kIndent * index.data(kLevelRole).toInt());
        size.setHeight(kItemHeight);
        return size;
    }
};

}  // namespace

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new LevelDelegate(this));
    setIconSize(QSize(kItemHeight - 2, kItemHeight - 2));
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemActivated, this, &TDirectoryListBox::itemChosen);
    // Set directly and not through setDirectory, so no directoryChanged comes from here; the drive
    // box reads directory() when it is linked.
    FDirectory = QDir::cleanPath(QDir::currentPath());
    fill();
}

void TDirectoryListBox::setDirectory(const QString& dir) {
    const QFileInfo info(dir);
    if (!info.isDir()) {
        return;
    }
    const QString path = QDir::cleanPath(info.absoluteFilePath());
    if (path == FDirectory) {
        return;
    }
    FDirectory = path;
    fill();
    emit directoryChanged(FDirectory);
}

void TDirectoryListBox::itemChosen(QListWidgetItem* item) {
    // Copied out first because moving refills the list, and clear() deletes item.
    const QString path = item->data(kPathRole).toString();
    if (QFileInfo(path).isDir()) {
        setDirectory(path);
        return;
    }
    // Gone (or no longer a directory) since the list was filled: say so, as
    // the application shows errors, and show what is there now.
    ShowError(QString::fromLatin1(kGone).arg(QDir::toNativeSeparators(path)),
              QLatin1String(kApplicationTitle));
    // If FDirectory is still there, fill() alone drops the vanished entry; setDirectory would
    // return early on an unchanged path.
    const QString existing = nearestExistingFolder(FDirectory);
    if (existing != FDirectory) {
        setDirectory(existing);
    } else {
        fill();
    }
}

void TDirectoryListBox::fill() {
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);

    // Ancestors from the root down, then the directory itself.
    QStringList chain;
    // For /data/cd the chain becomes /, /data, /data/cd at levels 0, 1 and 2, and the
    // sub-directories share level 3. A failing cdUp() also ends the walk.
    for (QDir dir(FDirectory);;) {
        chain.prepend(dir.absolutePath());
        if (dir.isRoot() || !dir.cdUp()) {
            break;
        }
    }
    int level = 0;
    QListWidgetItem* current = nullptr;
    for (const QString& path : chain) {
        const QString name =
            QDir(path).isRoot() ? QDir::toNativeSeparators(path) : QFileInfo(path).fileName();
        current = new QListWidgetItem(open, name, this);
        current->setData(kLevelRole, level++);
        current->setData(kPathRole, path);
    }
    const QFileInfoList subdirs =
        QDir(FDirectory)
            .entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                           QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& sub : subdirs) {
        auto* item = new QListWidgetItem(closed, sub.fileName(), this);
        item->setData(kLevelRole, level);
        item->setData(kPathRole, QDir::cleanPath(sub.absoluteFilePath()));
    }
    setCurrentItem(current);
    scrollToItem(current);
}
