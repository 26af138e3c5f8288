// The unit Mainform: the browser window, TOrvanelPreview. On the left a
// drive chooser, a directory list and the label of the selected file with a
// "&View" button; on the right a grid of 100 x 100 thumbnails of the
// directory's image files, decoded as they first come into view, and under it
// a status line: the directory's counts and the selected file's size and frame.
//
// The grid takes the keyboard focus (by a click or Tab) and moves the
// selection with the arrows, Page Up/Down, Home and End, scrolling as needed;
// Enter views the selection. Backspace goes up one directory and F5 lists the
// directory afresh. A path given at start or dropped on the window is opened:
// a directory is browsed, a file viewed with its directory behind it.
//
// Above the grid a search box searches the catalog of indexed folders: the
// grid then shows the matches, with the thumbnails the catalog stored (read a
// page at a time as the grid reaches them, nothing decoded), sorted by the
// "Sort by" keyword; selecting, the label, the viewer and the keys work on
// them as on a directory. Clearing the search shows the directory again.
// Catalog > Index... indexes folders into the catalog.
#pragma once

#include "catalogsearch.h"
#include "imagefile.h"
#include "openpath.h"

#include <QImage>
#include <QMainWindow>
#include <QString>

#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLineEdit;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class TDirectoryListBox;
class TDriveComboBox;
class TFocusFrame;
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

namespace catalog {
class Catalog;
}

// One image file of the browsed directory, or one match of a search.
struct ThumbEntry {
    QString Path;                  // the directory, a separator, the name as listed (as text)
    TThumbImage* Thumb = nullptr;  // made the first time its cell is drawn
    ImagePath File;                // Path as the file system holds it: the file is opened by it
    // A match: what the catalog holds of the file (its stored thumbnail until
    // the cell is made). Null for a directory's file.
    std::unique_ptr<SearchMatch> Stored = nullptr;
};

// Shows the version notice when running sorts before the version stored by
// the last run (byte by byte, the shorter prefix first), then stores running.
void CheckLastVersion(TRegIniFile* ini, const QString& running);

class TOrvanelPreview : public QMainWindow {
    Q_OBJECT
public:
    // openPath (empty: none) is opened as OpenPath does, except that a
    // directory or a file's directory is the one the first scan lists.
    explicit TOrvanelPreview(QWidget* owner = nullptr, const ImagePath& openPath = ImagePath());
    ~TOrvanelPreview() override;

    // The controls, as designed.
    TPanel* Panel2;
    TSplitter* Splitter1;
    TPanel* GridColumn;  // the search box above the grid, the grid, the status line under it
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
    QMenu* Folder1;
    QMenu* Help1;
    QAction* Contents1;
    QAction* About1;
    TFocusFrame* GridFocus;  // around the grid or its scroll bar, whichever has the focus
    TPanel* StatusPanel;     // the status line under the grid
    QLabel* StatusCounts;    // "24 images · 16 drawn · 2 damaged · 1 unreadable"
    QLabel* StatusSelected;  // "641,078 bytes · 800 × 800 · NAME"
    QAction* ParentDir1;     // Backspace
    QAction* Rescan1;        // F5
    TPanel* SearchPanel;     // above the grid
    QLabel* SearchLabel;     // "&Search:"
    QLineEdit* SearchBox;    // a query of the catalog; Enter searches, clearing it ends the search
    QLabel* SortLabel;       // "Sort b&y:"
    QComboBox* SortBy;       // a keyword or fact ("-" first: descending); START_TIME by default
    QLabel* SearchMessage;   // why a search could not be made (a malformed query, the catalog)
    QMenu* Catalog1;
    QAction* Index1;         // "&Index..."
    QAction* Find1;          // Ctrl+F: to the search box

    // The file list: entries stay valid until the next scan (or search). A
    // search's matches are read from the catalog when first reached: ThumbAt
    // reads the page that holds its entry if need be.
    int ThumbCount() const { return static_cast<int>(FThumbs.size()); }
    ThumbEntry* ThumbAt(int index) const;  // throws std::out_of_range outside [0, count - 1]
    // Whether the grid shows a search's matches rather than the directory,
    // and that search.
    bool Searching() const { return FSearch != nullptr; }
    const CatalogSearch* Search() const { return FSearch.get(); }

    int FirstThumb() const { return FFirstThumb; }
    int Columns() const { return FColumns; }
    const QString& SelectedFile() const { return FSelectedFile.text(); }
    // The list index of the selected file; -1 when nothing is selected.
    int SelectedIndex() const;
    // The index of the entry whose path is file; -1 when none is.
    int IndexOf(const ImagePath& file) const;
    // Cells drawn so far (entries with a thumbnail), and of them the damaged
    // and the unreadable ones: what the status line counts.
    int DrawnCount() const { return FDrawnCount; }
    int DamagedCount() const { return FDamagedCount; }
    int UnreadableCount() const { return FUnreadableCount; }
    int GoneCount() const { return FGoneCount; }  // matches moved or deleted since indexed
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

    // Selects the entry at index as a click on its cell does, and scrolls the
    // grid so that its cell shows whole. Returns whether the file decoded.
    bool SelectEntry(int index);
    // Opens a directory (browsed) or a file (its directory browsed, the file
    // selected, then viewed); a path that cannot be opened is reported and
    // nothing changes.
    void OpenPath(const ImagePath& path);
    void ParentDir1Click();
    void Rescan1Click();

    // Searches the catalog for the search box's query, sorted by SortBy; an
    // empty query ends the search. A query the catalog refuses is told in
    // SearchMessage and the grid stays as it was.
    void SearchCatalog();
    // Shows the directory again, with the search box emptied.
    void ClearSearch();
    void SortByChange();
    void Index1Click();
    void Find1Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The mouse wheel over the grid moves the page by rows; the grid's keys;
    // the focus frame follows the grid and its scroll bar.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A file or a directory dropped on the window is opened.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createControls();
    void createMenu();
    void MakeThumb(int index, const FileState& state);
    bool SelectThumb(QObject* sender);
    bool SelectIndex(int index, bool reveal);
    bool GridKeyPress(const QKeyEvent* event);
    void ResetSelection();
    void ShowSearchMessage(const QString& text);
    bool OpenCatalog(QString* problem);
    void ReadMatches(int first, int last, bool thumbnails) const;
    void ReadShownMatches(int first, int last);
    TThumbImage* NewThumb(int index);
    void MakeStoredThumb(int index);
    int CellsStarted() const;
    void LayOutSearchPanel();
    int RowsShown() const;
    bool RevealEntry(int index);
    void LayOutFocusFrame();
    void OpenTargetFile(const OpenTarget& target);
    void CountState(const FileState& state, int sign);
    void ShowCounts();
    void ShowSelectedStatus(const ThumbEntry& entry, const DecodedFile& decoded);
    void ShowPreviewReason(const FileState& state);
    void LayOutPreview();

    // A search's entries are made as the catalog is read: a slot not read yet
    // is null until ThumbAt or a redraw reaches it.
    mutable std::vector<std::unique_ptr<ThumbEntry>> FThumbs;
    int FFirstThumb = 0;
    int FThumbWidth = 0;
    int FThumbHeight = 0;
    int FColumns = 0;
    ImagePath FSelectedFile;
    QImage FDecodeBitmap;
    int FWheelRemainder = 0;  // wheel turn not yet worth a row
    int FSelectedIndex = -1;  // where FSelectedFile was last found in the list
    int FDrawnCount = 0;
    int FDamagedCount = 0;
    int FUnreadableCount = 0;
    int FGoneCount = 0;
    std::unique_ptr<catalog::Catalog> FCatalog;  // opened at the first search
    std::unique_ptr<CatalogSearch> FSearch;      // the search shown; null: the directory
};
