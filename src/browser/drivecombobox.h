// The drive chooser of the browser: the file-system roots and the mounted
// volumes (a mounted CD or disk image of a data volume is the typical
// "drive"). Choosing one moves the linked directory list to its root; moving
// the directory list onto another volume shows that volume here.
#pragma once

#include <QComboBox>
#include <QString>

class TDirectoryListBox;

class TDriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDriveComboBox(QWidget* parent = nullptr);

    // Links the directory list that this chooser moves.
    void setDirList(TDirectoryListBox* dirList);
    // The root of the chosen volume.
    QString drive() const;

    void showPopup() override;

private:
    void fill();
    void showDriveOf(const QString& dir);
    void driveChosen(int index);

    TDirectoryListBox* FDirList = nullptr;
};
