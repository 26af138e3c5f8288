// The directory list of the browser: the current directory's ancestors from
// the root down, the directory itself, then its sub-directories by name.
// Activating an entry (double-click or Enter) moves there; an entry whose
// directory is gone since the list was filled is reported in a message box
// and the list is filled afresh.
#pragma once

#include <QListWidget>
#include <QString>

class TDirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TDirectoryListBox(QWidget* parent = nullptr);

    // The directory shown: an absolute path without a separator at its end,
    // except the root "/".
    QString directory() const { return FDirectory; }
    // Moves to dir (made absolute and clean); a path that is not a directory
    // is refused and nothing changes. Emits directoryChanged when it moved.
    void setDirectory(const QString& dir);

signals:
    void directoryChanged(const QString& dir);

private:
    void fill();
    void itemChosen(QListWidgetItem* item);

    QString FDirectory;
};
