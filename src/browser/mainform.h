// The unit Mainform: the browser window, TOrvanelPreview. On the left a
// drive chooser, a directory list and the label of the selected file with a
// "&View" button; on the right a grid of 100 x 100 thumbnails of the
// directory's .imq and .ibg files, decoded as they first come into view.
#pragma once

#include "imagefile.h"

#include <QImage>
#include <QMainWindow>
#include <QString>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class TDirectoryListBox;
class TDriveComboBox;
class TPanel;
class TRegIniFile;
class TShape;
class TSplitter;
class TThumbImage;

// The directory of the program file, ending in a separator. Set while the
// browser window is built; read by Help > Contents.
extern QString AppDir;

// Every size in the grid follows from these.
constexpr int kThumbSize = 100;  // FThumbWidth and FThumbHeight
constexpr int kThumbGap = 16;    // between cells; half of it around each thumbnail

// One image file of the browsed directory.
struct ThumbEntry {
    QString Path;                  // the directory, a separator, the name as listed (as text)
    TThumbImage* Thumb = nullptr;  // made the first time its cell is drawn
    ImagePath File;                // Path as the file system holds it: the file is opened by it
};

// Shows the version notice when running sorts before the version stored by
// the last run (byte by byte, the shorter prefix first), then stores running.
void CheckLastVersion(TRegIniFile* ini, const QString& running);

class TOrvanelPreview : public QMainWindow {
    Q_OBJECT
public:
    explicit TOrvanelPreview(QWidget* owner = nullptr);
    ~TOrvanelPreview() override;

    // The controls, as designed.
    TPanel* Panel2;
    TSplitter* Splitter1;
    TPanel* ThumbPanel;
    TShape* ThumbHighlight;
    QScrollBar* ThumbScroll;
    TPanel* DirPanel;
    QLabel* Label1;
    TDriveComboBox* DriveList;
    QLabel* Label2;
    TDirectoryListBox* DirList;
    TSplitter* DirSplitter;
    TPanel* PreviewPanel;
    QPlainTextEdit* PreviewDetails;
    QLabel* PreviewReason;  // above the label: why the selected file is damaged or unreadable
    QPushButton* FullView;
    QMenu* Tools1;
    QAction* Options1;
    QMenu* Help1;
    QAction* Contents1;
    QAction* About1;

    // The file list: entries stay valid until the next scan.
    int ThumbCount() const { return static_cast<int>(FThumbs.size()); }
    ThumbEntry* ThumbAt(int index) const;  // throws std::out_of_range outside [0, count - 1]

    int FirstThumb() const { return FFirstThumb; }
    int Columns() const { return FColumns; }
    const QString& SelectedFile() const { return FSelectedFile.text(); }
    QImage* DecodeBitmap() { return &FDecodeBitmap; }

public slots:
    void FormResize();
    void FormDestroy();
    void Contents1Click();
    void Options1Click();
    void About1Click();

    void ScanDirectory();
    void ClearThumbs();
    void DirListClick();

    void DrawThumbs();
    void ThumbScrollChange();

    void PreviewClick(QObject* Sender);
    void PreviewDblClick(QObject* Sender);
    void FullViewClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The mouse wheel over the grid moves the page by rows.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createMenu();
    void MakeThumb(int index, const FileState& state);
    bool SelectThumb(QObject* sender);
    void ShowPreviewReason(const FileState& state);
    void LayOutPreview();

    std::vector<std::unique_ptr<ThumbEntry>> FThumbs;
    int FFirstThumb = 0;
    int FThumbWidth = 0;
    int FThumbHeight = 0;
    int FColumns = 0;
    ImagePath FSelectedFile;
    QImage FDecodeBitmap;
    int FWheelRemainder = 0;  // wheel turn not yet worth a row
};
