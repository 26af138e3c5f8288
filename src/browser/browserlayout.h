// The browser window's widget tree as designed: the controls, the menus and
// the tab order, built once by buildBrowserLayout. The window connects them.
#pragma once

#include <QRect>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class TDirectoryListBox;
class TDriveComboBox;
class TFocusFrame;
class TPanel;
class TShape;
class TSplitter;

// The label as designed: the top of the preview's text, below which a reason
// line may push it.
constexpr QRect kPreviewDetailsBounds(8, 8, 177, 161);
// The left column's margins kept as the window is resized.
constexpr int kButtonGap = 4;      // below and above the View button
constexpr int kDirListBottom = 8;  // below the directory list

// The controls, as designed; Qt's parent tree owns them.
struct BrowserLayout {
    TPanel* Panel2 = nullptr;
    TSplitter* Splitter1 = nullptr;
    TPanel* GridColumn =
        nullptr;  // the search box above the grid, the grid, the status line under it
    TPanel* ThumbPanel = nullptr;
    TShape* ThumbHighlight = nullptr;
    QScrollBar* ThumbScroll = nullptr;
    TPanel* DirPanel = nullptr;
    QLabel* Label1 = nullptr;
    TDriveComboBox* DriveList = nullptr;
    QLabel* Label2 = nullptr;
    TDirectoryListBox* DirList = nullptr;
    TSplitter* DirSplitter = nullptr;
    TPanel* PreviewPanel = nullptr;
    QPlainTextEdit* PreviewDetails = nullptr;
    QLabel* PreviewReason =
        nullptr;  // above the label: why the selected file is damaged or unreadable
    QPushButton* FullView = nullptr;
    QMenu* Tools1 = nullptr;
    QAction* Options1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* Contents1 = nullptr;
    QAction* About1 = nullptr;
    TFocusFrame* GridFocus = nullptr;  // around the grid or its scroll bar, whichever has the focus
    TPanel* StatusPanel = nullptr;     // the status line under the grid
    QLabel* StatusCounts = nullptr;    // "24 images · 16 drawn · 2 damaged · 1 unreadable"
    QLabel* StatusSelected = nullptr;  // "641,078 bytes · 800 × 800 · NAME"
    QMenu* folderMenu = nullptr;
    QAction* upAction = nullptr;      // Backspace
    QAction* rescanAction = nullptr;  // F5
    TPanel* SearchPanel = nullptr;    // above the grid
    QLabel* SearchLabel = nullptr;    // "&Search:"
    QLineEdit* SearchBox =
        nullptr;  // a query of the catalog; Enter searches, clearing it ends the search
    QLabel* SortLabel = nullptr;  // "Sort b&y:"
    QComboBox* SortBy =
        nullptr;  // a keyword or fact ("-" first: descending); START_TIME by default
    QLabel* SearchMessage =
        nullptr;  // why a search could not be made (a malformed query, the catalog)
    QMenu* catalogMenu = nullptr;
    QAction* indexAction = nullptr;  // "&Index..."
    QAction* findAction = nullptr;   // Ctrl+F: to the search box
};

// Builds the window's controls and menus into window, as designed, and sets
// their tab order.
void buildBrowserLayout(QMainWindow* window, BrowserLayout* ui);
