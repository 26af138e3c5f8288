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

#include "browserlayout.h"
#include "imagefile.h"
#include "openpath.h"
#include "pdsframe.h"
#include "thumbgrid.h"
#include "thumblist.h"

#include <QImage>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QAction;
class QKeyEvent;
class QMenu;
class TRegIniFile;

// The directory of the program file, ending in a separator. Set while the
// browser window is built; read by Help > Contents.
extern QString AppDir;

namespace catalog {
class Catalog;
}

// Shows the version notice when running sorts before the version stored by
// the last run (byte by byte, the shorter prefix first), then stores running.
void CheckLastVersion(TRegIniFile* ini, const QString& running);

class TOrvanelPreview : public QMainWindow {
    Q_OBJECT
public:
    // startPath (empty: none) is opened as openPath does, except that a
    // directory or a file's directory is the one the first scan lists.
    explicit TOrvanelPreview(QWidget* owner = nullptr, const ImagePath& startPath = ImagePath());
    ~TOrvanelPreview() override;

    // The controls, as designed.
    const BrowserLayout& controls() const { return m_ui; }
    // The file list: entries stay valid until the next scan (or search).
    ThumbList& list() { return m_list; }
    const ThumbList& list() const { return m_list; }
    // The grid of thumbnails, drawn from the list.
    ThumbGrid& grid() { return *m_grid; }
    // The grid's columns, as of its last redraw.
    int columns() const { return FColumns; }
    // The bitmap files are decoded into, for the grid and the viewer.
    QImage* decodeBitmap() { return &FDecodeBitmap; }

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
    bool selectEntry(int index);
    // Opens a directory (browsed) or a file (its directory browsed, the file
    // selected, then viewed); a path that cannot be opened is reported and
    // nothing changes.
    void openPath(const ImagePath& path);
    // Folder > Up One Level and Rescan.
    void goUp();
    void rescan();

    // Searches the catalog for the search box's query, sorted by SortBy; an
    // empty query ends the search. A query the catalog refuses is told in
    // SearchMessage and the grid stays as it was.
    void searchCatalog();
    // Shows the directory again, with the search box emptied.
    void clearSearch();
    void sortByChange();
    // Catalog > Index... and Search.
    void indexFolders();
    void findInCatalog();
    // Batch > Select All, Convert... and Export List...; the grid's menu.
    void selectAllFiles();
    void convertFiles();
    void exportList();
    void showGridMenu(const QPoint& position);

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
    void connectControls();
    void listDirectoryFrom(int first);
    void updateActions();
    bool selectThumb(QObject* sender);
    bool selectIndex(int index, bool reveal, Pick how = Pick::Only);
    // The Batch menu and the grid's menu (gridselection.cpp).
    void createBatchActions();
    QStringList selectedPaths();
    bool gridKeyPress(const QKeyEvent* event);
    void resetSelection();
    void showSearchMessage(const QString& text);
    bool openCatalog(QString* problem);
    int cellsStarted() const;
    void layOutSearchPanel();
    int rowsShown() const;
    bool revealEntry(int index);
    void layOutFocusFrame();
    void openTargetFile(const OpenTarget& target);
    void showCounts();
    void showSelectedStatus(const ThumbEntry& entry, const DecodedFile& decoded);
    void showPreviewReason(const FileState& state);
    void layOutPreview();

    BrowserLayout m_ui;
    ThumbList m_list;
    // The grid's cells: every size in it follows from the thumbnail side
    // (kThumbSide, FThumbWidth and FThumbHeight) and kThumbGap.
    ThumbGrid* m_grid = nullptr;
    int FThumbWidth = 0;
    int FThumbHeight = 0;
    int FColumns = 0;
    QImage FDecodeBitmap;
    // What the selection allows, shown by updateActions: viewing once a file
    // that decodes has been selected (until the list is made again), and the
    // label while the selected file has one to show.
    bool m_viewable = false;
    bool m_labelShown = false;
    std::unique_ptr<catalog::Catalog> m_catalog;  // opened at the first search
    QMenu* m_batchMenu = nullptr;
    QAction* m_selectAllAction = nullptr;
    QAction* m_convertAction = nullptr;
    QAction* m_exportListAction = nullptr;
};
